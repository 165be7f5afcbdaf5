#include "store/sketches/tape_layout.h"

#include <cmath>
#include <cstdint>

namespace sorv {

bool tapeIsLegacyMono(std::int64_t fileBytes, std::int64_t lengthSamples, std::int64_t channels)
{
    // "channels" becomes 2 only once a stereo tape is on disk, so a stereo claim holds. A mono
    // claim can lag: every writer writes stereo, and a crash before the new description leaves
    // the old claim beside a stereo file. A file that holds the sketch's length in stereo form
    // is stereo (a legacy mono file is as long as its sketch, never twice as long).
    if (channels >= 2)
        return false;
    if (lengthSamples < 1 || fileBytes < 0 || lengthSamples > INT64_MAX / 8)
        return true;
    return fileBytes < lengthSamples * 8;
}

std::int64_t tapeFrames(std::int64_t fileBytes, std::int64_t lengthSamples, std::int64_t channels)
{
    if (fileBytes <= 0)
        return 0;
    return fileBytes / (tapeIsLegacyMono(fileBytes, lengthSamples, channels) ? 4 : 8);
}

std::int64_t expectedTapeFrames(const SorvRecording& recording)
{
    if (recording.lengthSamples >= 1 || recording.layers.empty())
        return recording.lengthSamples;
    const double frames = recording.duration() * recording.layers.front().sampleRate;
    return std::isfinite(frames) && frames > 0.0 && frames < 9.0e18 ? static_cast<std::int64_t>(std::llround(frames))
                                                                    : 0;
}

bool tapeIsLegacyMono(std::int64_t fileBytes, const SorvRecording& recording)
{
    return tapeIsLegacyMono(fileBytes, expectedTapeFrames(recording), recording.channels);
}

} // namespace sorv
