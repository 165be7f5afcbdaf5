/*
 * Turns a stretch of recorded tape into drawable strokes by averaging each bucket's louder
 * channel, after one helper has picked how many strokes to aim for.
 */
#include "session/take_strokes.h"

#include "store/model/sorv_tape.h"

#include <algorithm>
#include <cmath>

namespace sorv {

std::int64_t fallbackStrokeCount(std::int64_t frames, double sampleRate)
{
    // The rate is floored at 1 so a zero rate can't divide; 96000 frames at 48000 give 36.
    const double seconds = static_cast<double>(frames) / std::max(sampleRate, 1.0);
    return std::max<std::int64_t>(std::llround(seconds * 18.0), 8);
}

std::pair<std::vector<WaveformStroke>, float> segmentStrokes(const SorvTape& tape, std::int64_t from, std::int64_t to,
                                                             std::int64_t count)
{
    from = std::clamp<std::int64_t>(from, 0, std::min(tape.writeEnd(), tape.capacity()));
    to = std::clamp<std::int64_t>(to, from, std::min(tape.writeEnd(), tape.capacity()));
    const std::int64_t frames = to - from;
    if (frames <= 0 || count <= 0)
        return {{}, 0.0f};
    // Rounding down can yield more strokes than count: 100 frames for 8 make buckets of 12, so 9
    // strokes, the last averaging only 4 frames.
    const std::int64_t bucket = std::max<std::int64_t>(frames / count, 1);
    const float* buf = tape.buffer();
    std::vector<float> means;
    float peak = 0.0f;
    for (std::int64_t start = from; start < to; start += bucket) {
        const std::int64_t end = std::min(start + bucket, to);
        double sum = 0.0;
        for (std::int64_t f = start; f < end; ++f) {
            const float m = std::max(std::fabs(buf[2 * f]), std::fabs(buf[2 * f + 1]));
            sum += m;
            peak = std::max(peak, m);
        }
        means.push_back(static_cast<float>(sum / static_cast<double>(end - start)));
    }
    // The returned peak is the loudest sample, so normalized's second value is dropped.
    auto strokes = WaveformStroke::normalized(means).first;
    return {std::move(strokes), peak};
}

} // namespace sorv
