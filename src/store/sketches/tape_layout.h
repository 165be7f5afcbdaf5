#pragma once

#include "store/model/sorv_recording.h"

#include <cstdint>

namespace sorv {

// Whether a sketch's "tape.f32" is the legacy one-channel form (4 bytes a frame) or stereo (8).
// "channels" in "meta.json" can lag the file after a crash between writing a stereo tape and
// writing the description, so a mono claim is checked against the file's size and the
// sketch's length.
bool tapeIsLegacyMono(std::int64_t fileBytes, std::int64_t lengthSamples, std::int64_t channels);

// Frames held by a tape file of `fileBytes` bytes in the layout tapeIsLegacyMono picks.
std::int64_t tapeFrames(std::int64_t fileBytes, std::int64_t lengthSamples, std::int64_t channels);

// The frames the sketch's tape should hold: its length, or for a legacy sketch that has none
// yet, the end of its furthest legacy layer at the first layer's rate (what the migration writes).
std::int64_t expectedTapeFrames(const SorvRecording& recording);
bool tapeIsLegacyMono(std::int64_t fileBytes, const SorvRecording& recording);

} // namespace sorv
