// Feeds arbitrary bytes to the "lost-take.json" reader.
#include "round_trip.h"
#include "store/sketches/take_saver.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Text that decode refuses passes at once; accepted text must encode, decode again and then
    // encode to the very same bytes.
    sorv::fuzz::checkRoundTrip(
        std::string_view(reinterpret_cast<const char*>(data), size),
        [](std::string_view t) { return sorv::TakeSaver::Lost::decode(t); },
        [](const sorv::TakeSaver::Lost& lost) { return lost.encode(); });
    return 0;
}
