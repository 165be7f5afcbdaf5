#include "store/audio_files/waveform_peaks.h"

#include "store/audio_files/audio_file.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace sorv {

namespace {

constexpr std::int64_t kChunkFrames = 16384;

// One pass over the file with buckets of `step` frames; the frames read, or empty on a failed
// read.
std::optional<std::int64_t> scan(AudioFile& file, std::int64_t limit, std::int64_t step, std::vector<float>& peaks)
{
    const int channels = file.channelCount();
    const auto bins = std::int64_t(peaks.size());
    std::vector<float> buffer(std::size_t(kChunkFrames * channels));
    std::int64_t position = 0;
    while (position < limit) {
        auto got = file.read(buffer.data(), std::min(kChunkFrames, limit - position));
        if (!got)
            return std::nullopt;
        if (*got == 0)
            break;
        for (std::int64_t i = 0; i < *got; ++i) {
            const std::int64_t b = (position + i) / step;
            if (b >= bins)
                break;
            const float x = std::fabs(buffer[std::size_t(i * channels)]);
            float& peak = peaks[std::size_t(b)];
            if (x > peak)
                peak = x;
        }
        position += *got;
    }
    return position;
}

std::int64_t stepFor(std::int64_t frames, int bins)
{
    return frames < bins ? 1 : frames / bins;
}

} // namespace

WaveformPeaks readWaveformPeaks(const QString& path, int bins)
{
    WaveformPeaks result;
    auto opened = AudioFile::open(path);
    if (!opened)
        return result;
    AudioFile& file = **opened;
    result.sampleRate = file.sampleRate();
    const std::int64_t frames = file.length();
    result.duration = double(frames) / result.sampleRate;
    if (bins < 1 || frames < 1)
        return result;

    std::vector<float> peaks(std::size_t(bins), 0.0f);
    const auto read = scan(file, frames, stepFor(frames, bins), peaks);
    if (!read || *read == 0)
        return result;
    if (*read != frames) {
        // The header promised more than the file holds: the buckets follow what was read, so
        // the file is read once more with the right step.
        auto again = AudioFile::open(path);
        if (!again)
            return result;
        std::fill(peaks.begin(), peaks.end(), 0.0f);
        if (scan(**again, *read, stepFor(*read, bins), peaks) != read)
            return result;
    }
    result.peaks = std::move(peaks);
    return result;
}

} // namespace sorv
