/*
 * Turns stereo frames into a scaled level curve: add() sums them into buckets, and strokes()
 * scales a copy, so it can be called midway and more frames added afterwards.
 */
#include "store/model/overview_envelope.h"

#include <algorithm>
#include <cmath>

namespace sorv {

OverviewEnvelope::OverviewEnvelope(std::int64_t frames, std::int64_t count)
    : frames_(count >= 1 ? std::max<std::int64_t>(frames, 0) : 0),
      bucket_(count >= 1 ? std::max<std::int64_t>(frames / count, 1) : 1)
{
    // Rounded up for a short last bucket: 1000 frames with a count of 300 give buckets of 3 and
    // 334 values.
    values_.reserve(static_cast<std::size_t>((frames_ + bucket_ - 1) / bucket_));
}

void OverviewEnvelope::add(const float* interleaved, std::int64_t frames)
{
    const std::int64_t n = std::clamp<std::int64_t>(frames, 0, frames_ - added_);
    for (std::int64_t f = 0; f < n; ++f) {
        sum_ += std::max(std::fabs(interleaved[2 * f]), std::fabs(interleaved[2 * f + 1]));
        if (++inBucket_ == bucket_) {
            values_.push_back(sum_ / static_cast<float>(bucket_));
            sum_ = 0.0f;
            inBucket_ = 0;
        }
    }
    added_ += n;
}

std::vector<WaveformStroke> OverviewEnvelope::strokes() const
{
    std::vector<float> values = values_;
    if (inBucket_ > 0)
        values.push_back(sum_ / static_cast<float>(inBucket_));
    float loudest = 0.0f;
    for (const float v : values)
        loudest = std::max(loudest, v);
    std::vector<WaveformStroke> strokes(values.size());
    // Silence has no loudest value to divide by, so its zeros are passed on unscaled.
    for (std::size_t i = 0; i < values.size(); ++i)
        strokes[i].amplitude = loudest > 0.0f ? values[i] / loudest : values[i];
    return strokes;
}

} // namespace sorv
