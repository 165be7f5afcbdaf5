/*
 * Turns Json trees into text, parses text back into trees, and converts single values between Json
 * and C++ or Qt types. Encoding walks the tree recursively and appends to one string; a failure at
 * any depth is thrown, and encodeJson turns it into a FileError and drops the partial text.
 * Decoding runs the other way: parseJson reports bad text as a FileError, while the decode helpers
 * throw JsonDecodeError through decodeFail, so a codec calling them needs a catch around it. The
 * functions keep no state between calls.
 */
#include "platform/files/json_coding.h"

#include "platform/files/atomic_file.h"
#include "platform/files/json_raw_text.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>

namespace sorv {
namespace {

// Being noreturn lets a decoder end in this call without a return after it, as decodeInt64 does.
[[noreturn]] void decodeFail(const char* what, const std::string& problem)
{
    throw JsonDecodeError(std::string(what) + ": " + problem);
}

// Thrown from any depth of appendValue to abandon the whole encoding. It does not derive from
// std::exception, so encodeJson needs its separate catch for it.
struct NonFinite {};

void appendDouble(std::string& out, double value)
{
    if (!std::isfinite(value))
        throw NonFinite{};
    // Shortest round-trip digits; plain decimal notation in the everyday range (so a date of
    // 700000000 s does not come out as 7e+08), exponent notation for the very small and large.
    char buf[400];
    // Zero is tested apart because it lies below 1e-4 yet should print as 0. Outside the plain
    // range, to_chars without a format picks the shorter notation: 1e16 gives 1e+16, 0.00001 gives
    // 1e-05. A whole value gets no decimal point, so 2.0 is written 2 and parses back as an
    // integer, which decodeDouble accepts.
    const double magnitude = std::fabs(value);
    const bool plain = magnitude == 0.0 || (magnitude >= 1e-4 && magnitude < 1e16);
    auto result = plain ? std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed)
                        : std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, result.ptr);
}

// Text that is not valid UTF-8 makes dump throw, which encodeJson reports as a failure.
void appendString(std::string& out, const std::string& text, const JsonStyle& style)
{
    // nlohmann escapes quotes, backslashes and control characters and checks the UTF-8.
    std::string escaped = Json(text).dump();
    if (!style.escapeSlashes) {
        out += escaped;
        return;
    }
    // dump leaves slashes bare, so each one found here still needs its backslash: a/b becomes
    // a\/b.
    for (char c : escaped) {
        if (c == '/')
            out += '\\';
        out += c;
    }
}

void newline(std::string& out, int depth)
{
    out += '\n';
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
}

// Recurses once per nesting level. Depth only drives the pretty indent: children sit at depth + 1,
// and the closing bracket returns to depth. When this throws, out is left holding half a value.
void appendValue(std::string& out, const Json& value, const JsonStyle& style, int depth)
{
    switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
        out += "null";
        break;
    case Json::value_t::boolean:
        out += value.get<bool>() ? "true" : "false";
        break;
    case Json::value_t::number_integer:
        out += std::to_string(value.get<std::int64_t>());
        break;
    // Kept apart from the signed case so that values from 2^63 up do not come out negative.
    case Json::value_t::number_unsigned:
        out += std::to_string(value.get<std::uint64_t>());
        break;
    case Json::value_t::number_float:
        appendDouble(out, value.get<double>());
        break;
    case Json::value_t::string:
        appendString(out, value.get_ref<const std::string&>(), style);
        break;
    case Json::value_t::binary:
        // Raw text kept from a file (json_raw_text.h) goes back as it stood.
        if (const std::optional<std::string_view> raw = rawJsonText(value)) {
            out += *raw;
            break;
        }
        // A decode error thrown while encoding still ends well, because encodeJson catches every
        // std::exception.
        throw JsonDecodeError("binary values have no JSON text form");
    case Json::value_t::array: {
        out += '[';
        bool first = true;
        for (const Json& item : value) {
            if (!first)
                out += ',';
            first = false;
            if (style.pretty)
                newline(out, depth + 1);
            appendValue(out, item, style, depth + 1);
        }
        // An empty array stays [] on one line even in pretty style; objects follow the same rule.
        if (style.pretty && !value.empty())
            newline(out, depth);
        out += ']';
        break;
    }
    case Json::value_t::object: {
        out += '{';
        bool first = true;
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (!first)
                out += ',';
            first = false;
            if (style.pretty)
                newline(out, depth + 1);
            appendString(out, it.key(), style);
            out += style.pretty ? " : " : ":";
            appendValue(out, it.value(), style, depth + 1);
        }
        if (style.pretty && !value.empty())
            newline(out, depth);
        out += '}';
        break;
    }
    }
}

bool isHex(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

} // namespace

Date Date::now()
{
    using namespace std::chrono;
    // A count below 2^53 microseconds, some 285 years from 1970, converts to double exactly.
    const auto us = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    return fromUnixSeconds(static_cast<double>(us) / 1e6);
}

Date Date::fromQDateTime(const QDateTime& dt)
{
    return fromUnixSeconds(static_cast<double>(dt.toMSecsSinceEpoch()) / 1000.0);
}

QDateTime Date::toQDateTime() const
{
    // Rounds instead of truncating, since seconds times 1000 can land just under a whole
    // millisecond and would then lose one.
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(unixSeconds() * 1000.0)));
}

// Goes through decimal text because a plain cast exposes the float's binary error: 0.1f widened
// directly prints as 0.10000000149011612, whereas here it becomes the text 0.1 and then the double
// 0.1.
Json jsonFloat(float value)
{
    if (!std::isfinite(value))
        return Json(static_cast<double>(value)); // encodeJson refuses it
    // The double nearest to the float's shortest decimal form prints as that same form.
    char buf[32];
    auto result = std::to_chars(buf, buf + sizeof buf, value);
    double widened = 0.0;
    std::from_chars(buf, result.ptr, widened);
    return Json(widened);
}

Json jsonDouble(double value)
{
    return Json(value);
}

Json jsonDate(const Date& date)
{
    return Json(date.seconds);
}

QString uuidText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

Json jsonUuid(const QUuid& id)
{
    return Json(uuidText(id).toStdString());
}

Json jsonString(const QString& text)
{
    return Json(text.toStdString());
}

Json jsonBase64(const QByteArray& bytes)
{
    return Json(bytes.toBase64().toStdString());
}

Json jsonFloatArray(const std::vector<float>& values)
{
    // Starts as an array, since a default Json is null and an empty vector would then be written
    // as null.
    Json array = Json::array();
    for (float v : values)
        array.push_back(jsonFloat(v));
    return array;
}

FileResult<std::string> encodeJson(const Json& value, JsonStyle style)
{
    std::string out;
    try {
        appendValue(out, value, style, 0);
    } catch (const NonFinite&) {
        return FileError::plain("JSON encoding refused a non-finite number");
    } catch (const std::exception& e) {
        return FileError::plain(std::string("JSON encoding failed: ") + e.what());
    }
    return out;
}

FileStatus writeJsonFile(const QString& path, const Json& value, JsonStyle style)
{
    auto text = encodeJson(value, style);
    if (!text)
        return text.error();
    return writeFileAtomically(path, std::string_view(*text));
}

// Counts both bracket kinds together and leaves mismatches to the parser. With limit 2, [[1]]
// passes and the third bracket of [[[ returns true at once. A closer at depth 0 is ignored, so
// stray closers can't push the count below zero and hide later nesting.
bool jsonNestsDeeperThan(std::string_view text, int limit)
{
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i; // the escaped character can't end the string
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit)
                return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

// The depth check has to come before the parse. It also bounds the recursion of appendValue when a
// parsed value is written out again.
FileResult<Json> parseJson(std::string_view text)
{
    if (jsonNestsDeeperThan(text, kMaxJsonDepth))
        return FileError::plain("JSON refused: nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const std::exception& e) {
        return FileError::plain(std::string("malformed JSON: ") + e.what());
    }
}

const Json& expectObject(const Json& value, const char* what)
{
    if (!value.is_object())
        decodeFail(what, "expected an object");
    return value;
}

const Json& expectArray(const Json& value, const char* what)
{
    if (!value.is_array())
        decodeFail(what, "expected an array");
    return value;
}

bool isKnownKey(JsonKeys known, std::string_view key)
{
    return std::find(known.begin(), known.end(), key) != known.end();
}

// Unknown fields land after those already in into, in their order in from; a key into already has
// is overwritten. Into must be an object or null, as indexing any other type by key throws.
void copyUnknownFields(const Json& from, Json& into, JsonKeys known)
{
    if (!from.is_object())
        return;
    for (auto it = from.begin(); it != from.end(); ++it)
        if (!isKnownKey(known, it.key()))
            into[it.key()] = it.value();
}

// On a value that is not an object, find returns end(), so a wrong type looks like a missing key;
// check with expectObject first. The pointer aims into object and is invalid once object is
// changed or destroyed.
const Json* optionalField(const Json& object, const char* key)
{
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

const Json& requiredField(const Json& object, const char* key)
{
    const Json* value = optionalField(object, key);
    if (!value)
        decodeFail(key, "required key is missing");
    return *value;
}

double decodeDouble(const Json& value, const char* what)
{
    if (!value.is_number())
        decodeFail(what, "expected a number");
    return value.get<double>();
}

float decodeFloat(const Json& value, const char* what)
{
    const double d = decodeDouble(value, what);
    if (std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max()))
        decodeFail(what, "number does not fit a 32-bit float");
    return static_cast<float>(d);
}

std::int64_t decodeInt64(const Json& value, const char* what)
{
    if (value.is_number_integer()) {
        // The parser stores non-negative integers as unsigned, so this is the usual path for them.
        // Without the check 9223372036854775808 would wrap to a negative number.
        if (value.is_number_unsigned() &&
            value.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            decodeFail(what, "integer out of range");
        return value.get<std::int64_t>();
    }
    if (value.is_number_float()) {
        // Whole numbers written as floats are accepted: 1e3 gives 1000, while 5.5 is refused. NaN
        // fails the trunc comparison and infinities fail the range test, so the cast below is
        // always defined.
        const double d = value.get<double>();
        // 2^63 itself is out of range; every double below it converts exactly.
        if (std::trunc(d) != d || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
            decodeFail(what, "expected an integer");
        return static_cast<std::int64_t>(d);
    }
    decodeFail(what, "expected an integer");
}

bool decodeBool(const Json& value, const char* what)
{
    if (!value.is_boolean())
        decodeFail(what, "expected true or false");
    return value.get<bool>();
}

std::string decodeString(const Json& value, const char* what)
{
    if (!value.is_string())
        decodeFail(what, "expected a string");
    return value.get<std::string>();
}

QString decodeQString(const Json& value, const char* what)
{
    return QString::fromStdString(decodeString(value, what));
}

// Checks the form first because QUuid::fromString also takes other spellings, such as braces, and
// answers malformed text with a null UUID instead of an error. Lower-case digits are accepted,
// though uuidText writes upper case.
QUuid decodeUuid(const Json& value, const char* what)
{
    const QString text = decodeQString(value, what);
    bool wellFormed = text.size() == 36;
    for (qsizetype i = 0; wellFormed && i < text.size(); ++i) {
        // The groups are 8-4-4-4-12 digits, which puts the hyphens at 8, 13, 18 and 23.
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        wellFormed = hyphen ? text[i] == u'-' : isHex(text[i]);
    }
    if (!wellFormed)
        decodeFail(what, "malformed UUID");
    return QUuid::fromString(text);
}

Date decodeDate(const Json& value, const char* what)
{
    return Date{decodeDouble(value, what)};
}

QByteArray decodeBase64(const Json& value, const char* what)
{
    const std::string text = decodeString(value, what);
    // By default Qt skips characters outside the Base64 alphabet; the abort option turns them into
    // a failure.
    auto result =
        QByteArray::fromBase64Encoding(QByteArray::fromStdString(text), QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        decodeFail(what, "malformed Base64");
    return *result;
}

// One bad element throws away the whole array, and the message names the array, not the element's
// index.
std::vector<float> decodeFloatArray(const Json& value, const char* what)
{
    return decodeArray(value, what, [what](const Json& item) { return decodeFloat(item, what); });
}

} // namespace sorv
