// Feeds arbitrary bytes to the stored MIDI map reader.
#include "audio/midi/sorv_midi.h"
#include "round_trip.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    sorv::fuzz::checkRoundTrip(
        std::string_view(reinterpret_cast<const char*>(data), size),
        [](std::string_view t) { return sorv::SorvMIDI::decodeMap(t); },
        [](const sorv::SorvMIDI::Map& map) -> std::optional<std::string> {
            std::string text = sorv::SorvMIDI::encodeMap(map);
            // An empty text counts as a failed encode, so checkRoundTrip aborts with that message
            // and the input, instead of handing the empty text back to decodeMap.
            return text.empty() ? std::nullopt : std::optional<std::string>(std::move(text));
        });
    return 0;
}
