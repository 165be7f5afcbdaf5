#pragma once

// The JSON rules every saved format of the app follows ("meta.json", "lost-take.json", the
// saved effect state, the MIDI map, the family registry):
//  - objects are nlohmann::ordered_json, so keys come out in the order the encoder adds them
//    (declaration order); absent optional values are simply not added (never null);
//  - `encodeJson` writes compact output; 32-bit floats come out in their shortest round-trip
//    form (add them with `jsonFloat`), 64-bit floats likewise (`jsonDouble`), via std::to_chars;
//  - dates are seconds since 2001-01-01 00:00:00 UTC (`Date`, `jsonDate`);
//  - identifiers are upper-case hyphenated UUID strings (`jsonUuid`);
//  - byte strings are standard Base64 (`jsonBase64`);
//  - any NaN or infinity anywhere in the value makes `encodeJson` fail, so nothing gets written.
// Decoding is lenient about key order and unknown keys and strict about types: the decode
// helpers throw `JsonDecodeError`, which a format's top-level decode catches and turns into a
// FileError for the whole value (no partial values; `decodeJsonFile`).
// A format's codec reads and writes its fields with the helpers below (`decodeField`,
// `decodeIfPresent`, `encodeIfPresent`, `encodeArray` …), one line a field.

#include "platform/files/file_error.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <concepts>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace sorv {

using Json = nlohmann::ordered_json;

// Largest JSON file the app reads (checked before reading it).
inline constexpr std::int64_t kMaxJsonFileBytes = 16 * 1024 * 1024;

// Deepest nesting of arrays and objects the app reads. Every format of ours and of the family
// stays within a handful of levels; the parser recurses per level, so text nested tens of
// thousands deep would overflow the stack instead of failing.
inline constexpr int kMaxJsonDepth = 256;

// A moment, as seconds since 2001-01-01 00:00:00 UTC (the stored form of every date).
struct Date {
    double seconds = 0.0;

    static constexpr double kUnixOffset = 978307200.0; // 2001-01-01 in Unix seconds
    static Date now();
    static Date fromUnixSeconds(double unix) { return Date{unix - kUnixOffset}; }
    static Date fromQDateTime(const QDateTime& dt);
    double unixSeconds() const { return seconds + kUnixOffset; }
    QDateTime toQDateTime() const; // millisecond precision

    friend bool operator==(const Date& a, const Date& b) { return a.seconds == b.seconds; }
    friend bool operator<(const Date& a, const Date& b) { return a.seconds < b.seconds; }
};

// ---- Encoding ----

Json jsonFloat(float value); // shortest form of the 32-bit value (0.1f is written 0.1)
Json jsonDouble(double value);
Json jsonDate(const Date& date);
Json jsonUuid(const QUuid& id); // "6F1C2A3B-0D4E-4F50-8A6B-7C8D9E0F1A2B"
Json jsonString(const QString& text);
Json jsonBase64(const QByteArray& bytes);
Json jsonFloatArray(const std::vector<float>& values);

QString uuidText(const QUuid& id); // upper-case hyphenated, no braces

struct JsonStyle {
    bool pretty = false; // two-space indent, "key" : value
    bool escapeSlashes = true; // "/" written as "\/"
};

// Serialises the value. Fails (and returns no text) when any number is NaN or infinite or a
// string is not valid UTF-8.
FileResult<std::string> encodeJson(const Json& value, JsonStyle style = {});

// Encodes the value and writes it all-or-nothing (platform/files/atomic_file.h). When the encoding
// fails nothing is written and the target stays as it was.
FileStatus writeJsonFile(const QString& path, const Json& value, JsonStyle style = {});

// ---- Decoding ----

class JsonDecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parses text; a syntax error, or nesting deeper than kMaxJsonDepth, is a FileError.
FileResult<Json> parseJson(std::string_view text);

// True when arrays and objects in the text nest deeper than `limit` (brackets inside strings
// don't count). Reads the text once without recursing, so any length is safe.
bool jsonNestsDeeperThan(std::string_view text, int limit);

// The value under `key`, or nullptr when the key is missing or null. `object` must be an object.
const Json* optionalField(const Json& object, const char* key);
// The value under `key`; throws when missing or null.
const Json& requiredField(const Json& object, const char* key);
// Throws unless `value` is an object.
const Json& expectObject(const Json& value, const char* what);
const Json& expectArray(const Json& value, const char* what);

// Each throws JsonDecodeError when the value has the wrong JSON type or is out of range;
// `what` names the value in the message.
double decodeDouble(const Json& value, const char* what);
float decodeFloat(const Json& value, const char* what); // must fit a 32-bit float
std::int64_t decodeInt64(const Json& value, const char* what); // integral numbers only
bool decodeBool(const Json& value, const char* what);
std::string decodeString(const Json& value, const char* what);
QString decodeQString(const Json& value, const char* what);
QUuid decodeUuid(const Json& value, const char* what); // exactly 36 characters, hyphenated
Date decodeDate(const Json& value, const char* what);
QByteArray decodeBase64(const Json& value, const char* what);
std::vector<float> decodeFloatArray(const Json& value, const char* what);

// ---- A format's fields ----
// A field's decoder is called as `decode(value, what)`, or `decode(value)` for one that names
// nothing (a type's own fromJson); an encoder as `encode(value)` (a type's own toJson member too).

namespace json_detail {

template <class Decode>
decltype(auto) decodeValue(Decode& decode, const Json& value, const char* what)
{
    if constexpr (std::is_invocable_v<Decode&, const Json&, const char*>)
        return std::invoke(decode, value, what);
    else
        return std::invoke(decode, value);
}

} // namespace json_detail

// The value under `key` decoded with `decode`; throws when the key is missing or null.
template <class Decode>
auto decodeField(const Json& object, const char* key, Decode decode)
{
    return json_detail::decodeValue(decode, requiredField(object, key), key);
}

// Sets `target` from the value under `key` with `decode` when the key is present and not null;
// otherwise leaves `target` as it is (its default). `target` may be a std::optional.
template <class T, class Decode>
void decodeIfPresent(const Json& object, const char* key, T& target, Decode decode)
{
    if (const Json* value = optionalField(object, key))
        target = json_detail::decodeValue(decode, *value, key);
}

// Decodes each element of an array with `element(const Json&)`.
template <class F>
auto decodeArray(const Json& value, const char* what, F element)
{
    using T = std::decay_t<std::invoke_result_t<F&, const Json&>>;
    const Json& array = expectArray(value, what);
    std::vector<T> out;
    out.reserve(array.size());
    for (const Json& item : array)
        out.push_back(std::invoke(element, item));
    return out;
}

// An integral number that fits `T`; throws "<what> out of range" for one that doesn't.
template <std::integral T>
T decodeInteger(const Json& value, const char* what)
{
    static_assert(sizeof(T) < sizeof(std::int64_t), "decodeInt64 reads the 64-bit ones");
    const std::int64_t n = decodeInt64(value, what);
    if (n < std::numeric_limits<T>::min() || n > std::numeric_limits<T>::max())
        throw JsonDecodeError(std::string(what) + " out of range");
    return static_cast<T>(n);
}

// Adds `encode(*value)` under `key` when `value` holds one; an absent value adds nothing.
template <class T, class Encode>
void encodeIfPresent(Json& object, const char* key, const std::optional<T>& value, Encode encode)
{
    if (value)
        object[key] = std::invoke(encode, *value);
}

// The JSON array of `encode(element)` for each element of `values`, in their order.
template <class Range, class Encode>
Json encodeArray(const Range& values, Encode encode)
{
    Json array = Json::array();
    for (const auto& value : values)
        array.push_back(std::invoke(encode, value));
    return array;
}

// The keys a format knows, so that it keeps the others as they stood (a later version's).
using JsonKeys = std::span<const std::string_view>;
bool isKnownKey(JsonKeys known, std::string_view key);
// Copies each field of the object `from` whose key is not `known` into `into`.
void copyUnknownFields(const Json& from, Json& into, JsonKeys known);

// ---- A format's whole text ----

// Parses `text` and decodes it with `decode` (which throws JsonDecodeError); none on either error.
template <class T, class Decode>
std::optional<T> decodeJsonText(std::string_view text, Decode decode)
{
    auto json = parseJson(text);
    if (!json)
        return std::nullopt;
    try {
        return decode(*json);
    } catch (const JsonDecodeError&) {
        return std::nullopt;
    }
}

// Parses `text` and decodes it with `decode`. A decode that throws (our rules, or a coding error
// the JSON library reports) fails as "<file>: <why>".
template <class T, class Decode>
FileResult<T> decodeJsonFile(std::string_view text, std::string_view file, Decode decode)
{
    auto json = parseJson(text);
    if (!json)
        return json.error();
    try {
        return decode(*json);
    } catch (const std::exception& e) {
        return FileError::plain(std::string(file) + ": " + e.what());
    }
}

} // namespace sorv
