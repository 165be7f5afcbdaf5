#pragma once

// A level envelope built while samples stream by: the mean |x| of every `bucket` samples.
// AudioMixer::bucketSize makes one, AudioMixer::accumulate feeds it and AudioMixer::finishPeaks
// ends it.

#include <cstdint>
#include <vector>

namespace sorv {

struct PeakAccumulator {
    std::int64_t bucket = 1; // frames per peak
    std::vector<float> peaks; // one value per finished bucket
    float sum = 0.0f; // running sum of |x| in the current bucket
    std::int64_t count = 0; // samples in the current bucket
};

} // namespace sorv
