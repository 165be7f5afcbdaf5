#pragma once

// Reading what can still be read of a JSON object whose text is damaged: bytes that aren't UTF-8
// (a name written by another program), a value JSON has no room for (NaN, a number beyond any
// double), nesting deeper than kMaxJsonDepth, a file cut short. Each member of the top level is
// read on its own, so a value that can't be read costs only its own key; such a value that still
// ends where a member ends (at "," or "}") is kept as its raw text (jsonRawText), so whoever wrote
// it finds it again.
//
// Threads: pure functions, any thread.

#include "platform/files/json_coding.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorv {

struct SalvagedJson {
    // The members that could be read, in their order; a value that isn't JSON as raw text.
    Json object = Json::object();
    std::vector<std::string> dropped; // the keys of members lost altogether, in their order
    bool utf8Repaired = false; // bytes that aren't UTF-8 were read as Latin-1
};

// Nothing when the text is no JSON object at all (it doesn't open with "{"). A member whose key
// can't be read is dropped under its key's raw text.
std::optional<SalvagedJson> salvageJsonObject(std::string_view text);

// The text with each byte that is not part of well-formed UTF-8 read as the Latin-1 character of
// that value (so the bytes stay recoverable, unlike U+FFFD); nothing when the text is well-formed.
std::optional<std::string> latin1ForMalformedUtf8(std::string_view text);

} // namespace sorv
