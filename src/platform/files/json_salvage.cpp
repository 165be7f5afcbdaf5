#include "platform/files/json_salvage.h"

#include "platform/files/json_raw_text.h"

#include <algorithm>
#include <cstddef>

namespace sorv {
namespace {

// The length of the well-formed UTF-8 sequence at `at` (Unicode's table of well-formed byte
// sequences: no overlong forms, no surrogates, nothing past U+10FFFF), or 0.
std::size_t wellFormedLength(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t k) -> unsigned {
        return at + k < text.size() ? static_cast<unsigned char>(text[at + k]) : 0x100u;
    };
    const auto in = [](unsigned v, unsigned lo, unsigned hi) { return v >= lo && v <= hi; };
    const auto trail = [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k)
            if (!in(byte(k), 0x80, 0xBF))
                return false;
        return true;
    };
    const unsigned lead = byte(0);
    if (lead < 0x80)
        return 1;
    if (in(lead, 0xC2, 0xDF))
        return trail(1, 2) ? 2 : 0;
    if (lead == 0xE0)
        return in(byte(1), 0xA0, 0xBF) && trail(2, 3) ? 3 : 0;
    if (lead == 0xED)
        return in(byte(1), 0x80, 0x9F) && trail(2, 3) ? 3 : 0;
    if (in(lead, 0xE1, 0xEF))
        return trail(1, 3) ? 3 : 0;
    if (lead == 0xF0)
        return in(byte(1), 0x90, 0xBF) && trail(2, 4) ? 4 : 0;
    if (in(lead, 0xF1, 0xF3))
        return trail(1, 4) ? 4 : 0;
    if (lead == 0xF4)
        return in(byte(1), 0x80, 0x8F) && trail(2, 4) ? 4 : 0;
    return 0;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::size_t skipSpace(std::string_view text, std::size_t at)
{
    while (at < text.size() && isSpace(text[at]))
        ++at;
    return at;
}

// One past the closing quote of the string opening at `at`; the text's end when it never closes.
std::size_t stringEnd(std::string_view text, std::size_t at)
{
    for (std::size_t i = at + 1; i < text.size(); ++i) {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '"')
            return i + 1;
    }
    return text.size();
}

// Where the member value starting at `at` ends: the first "," or "}" outside any string, array
// or object it opens, or the text's end. Reads without recursing, so any nesting is safe.
std::size_t valueEnd(std::string_view text, std::size_t at)
{
    int depth = 0;
    for (std::size_t i = at; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            i = stringEnd(text, i) - 1;
        } else if (c == '[' || c == '{') {
            ++depth;
        } else if (c == ']' || c == '}') {
            if (depth > 0)
                --depth;
            else if (c == '}')
                return i;
        } else if (c == ',' && depth == 0) {
            return i;
        }
    }
    return text.size();
}

// The member's value, when it is JSON on its own and, inside the object around it, no deeper
// than any reader of ours accepts.
std::optional<Json> memberValue(std::string_view text)
{
    if (jsonNestsDeeperThan(text, kMaxJsonDepth - 1))
        return std::nullopt;
    auto value = parseJson(text);
    if (!value)
        return std::nullopt;
    return std::move(*value);
}

std::string_view trimmed(std::string_view text)
{
    std::size_t from = 0;
    std::size_t to = text.size();
    while (from < to && isSpace(text[from]))
        ++from;
    while (to > from && isSpace(text[to - 1]))
        --to;
    return text.substr(from, to - from);
}

} // namespace

std::optional<std::string> latin1ForMalformedUtf8(std::string_view text)
{
    std::string out;
    bool repaired = false;
    for (std::size_t i = 0; i < text.size();) {
        if (const std::size_t n = wellFormedLength(text, i); n > 0) {
            out.append(text.substr(i, n));
            i += n;
            continue;
        }
        const auto byte = static_cast<unsigned char>(text[i++]);
        out += static_cast<char>(0xC0 | (byte >> 6));
        out += static_cast<char>(0x80 | (byte & 0x3F));
        repaired = true;
    }
    if (!repaired)
        return std::nullopt;
    return out;
}

std::optional<SalvagedJson> salvageJsonObject(std::string_view input)
{
    SalvagedJson out;
    const std::optional<std::string> repaired = latin1ForMalformedUtf8(input);
    out.utf8Repaired = repaired.has_value();
    std::string_view text = repaired ? std::string_view(*repaired) : input;
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3); // a byte order mark, which the strict reader skips too
    std::size_t at = skipSpace(text, 0);
    if (at >= text.size() || text[at] != '{')
        return std::nullopt;
    ++at;
    while (true) {
        at = skipSpace(text, at);
        if (at >= text.size() || text[at] == '}')
            break;
        const std::size_t keyStart = at;
        const std::size_t keyEnd = text[at] == '"' ? stringEnd(text, at) : at;
        const std::size_t colon = skipSpace(text, keyEnd);
        const bool hasColon = colon < text.size() && text[colon] == ':';
        const std::size_t valueStart = hasColon ? colon + 1 : colon;
        const std::size_t end = valueEnd(text, valueStart);
        const std::string_view keyText = text.substr(keyStart, keyEnd - keyStart);
        const std::optional<Json> key = keyText.empty() ? std::nullopt : memberValue(keyText);
        std::optional<Json> value;
        if (key && key->is_string() && hasColon) {
            const std::string_view valueText = text.substr(valueStart, end - valueStart);
            value = memberValue(valueText);
            // Written back between a ":" and a "," or "}", this text ends where it ends here.
            if (const std::string_view raw = trimmed(valueText); !value && !raw.empty() && end < text.size())
                value = jsonRawText(raw);
        }
        if (value)
            out.object[key->get<std::string>()] = std::move(*value);
        else if (key && key->is_string())
            out.dropped.push_back(key->get<std::string>());
        else if (end > keyStart)
            out.dropped.emplace_back(text.substr(keyStart, std::min<std::size_t>(end - keyStart, 64)));
        at = end;
        if (at >= text.size() || text[at] != ',')
            break;
        ++at;
    }
    return out;
}

} // namespace sorv
