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
// FileError for the whole value (no partial values).

#include "platform/files/file_error.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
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

// Sets `target` from the value under `key` with `decode(value, key)` when the key is present and
// not null; otherwise leaves `target` as it is (its default). `target` may be a std::optional.
template <class T, class Decode>
void decodeIfPresent(const Json& object, const char* key, T& target, Decode decode)
{
    if (const Json* value = optionalField(object, key))
        target = decode(*value, key);
}

// Decodes each element of an array with `element(const Json&)`.
template <class F>
auto decodeArray(const Json& value, const char* what, F element)
{
    using T = decltype(element(value));
    const Json& array = expectArray(value, what);
    std::vector<T> out;
    out.reserve(array.size());
    for (const Json& item : array)
        out.push_back(element(item));
    return out;
}

} // namespace sorv
