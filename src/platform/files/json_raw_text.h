#pragma once

// A JSON value kept as the text it stood as in a file (`1e999`, `NaN`, nesting deeper than
// kMaxJsonDepth): a member another program wrote that no reader of ours can parse, held so that
// `encodeJson` writes it back byte for byte. Whoever makes one vouches that the text ends where the
// member's value ended in the file it came from (at a "," or "}" outside any string or bracket).
//
// Threads: pure functions, any thread.

#include "platform/files/json_coding.h"

#include <optional>
#include <string_view>

namespace sorv {

Json jsonRawText(std::string_view text);
// The text of a value made by jsonRawText, or nothing for any other value.
std::optional<std::string_view> rawJsonText(const Json& value);

} // namespace sorv
