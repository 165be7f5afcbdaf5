#pragma once

// A tape's coarse level envelope, built as its frames arrive a piece at a time: the mean of
// max(|left|, |right|) over buckets of max(frames / count, 1) frames (about `count` strokes, the
// last bucket may be short), scaled so the loudest bucket is 1.0. Fed in order, in pieces of any
// length, it gives the same strokes as one pass over all the frames.
//
// Threads: one thread at a time.

#include "store/model/waveform_stroke.h"

#include <cstdint>
#include <vector>

namespace sorv {

class OverviewEnvelope {
public:
    // For a tape of `frames` frames in about `count` strokes; none when either is below 1.
    OverviewEnvelope(std::int64_t frames, std::int64_t count);

    // The next frames (interleaved stereo), in order; any beyond the tape's frames are left out.
    void add(const float* interleaved, std::int64_t frames);
    std::int64_t framesAdded() const { return added_; }
    // The strokes of the frames added so far.
    std::vector<WaveformStroke> strokes() const;

private:
    std::int64_t frames_ = 0;
    std::int64_t bucket_ = 1;
    std::int64_t added_ = 0;
    std::int64_t inBucket_ = 0;
    float sum_ = 0.0f;
    std::vector<float> values_;
};

} // namespace sorv
