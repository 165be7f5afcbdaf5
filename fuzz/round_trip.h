#pragma once

// What every decoder's fuzz target checks beyond not crashing: whatever the decoder accepts, its
// encoder writes, that text is accepted again, and it writes back the very same text (the first
// decode may normalise, e.g. round a date; after that nothing may drift).

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace sorv::fuzz {

[[noreturn]] inline void fail(const char* what, std::string_view text)
{
    std::fprintf(stderr, "%s:\n%.*s\n", what, static_cast<int>(text.size()), text.data());
    std::abort();
}

// `decode(text)` and `encode(value)` give optional-like results (an optional, a FileResult).
template <class Decode, class Encode>
void checkRoundTrip(std::string_view text, Decode decode, Encode encode)
{
    auto value = decode(text);
    if (!value)
        return;
    auto encoded = encode(*value);
    if (!encoded)
        fail("a decoded value failed to encode", text);
    const std::string first(*encoded);
    auto again = decode(std::string_view(first));
    if (!again)
        fail("the encoder wrote text its decoder refuses", first);
    auto reencoded = encode(*again);
    if (!reencoded || std::string(*reencoded) != first)
        fail("the value drifted through a second round trip", first);
}

} // namespace sorv::fuzz
