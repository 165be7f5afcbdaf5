#pragma once

// Streaming one-channel sample-rate conversion by linear interpolation, so a long file is
// converted chunk by chunk as it is read instead of after it was held whole. The result is the
// same as interpolating the whole source at once: ratio = to / from, trunc(ratio × n) outputs,
// output i taken at pos = i / ratio between s[trunc(pos)] and s[min(trunc(pos) + 1, n − 1)]
// with the fraction as a 32-bit float.

#include <cstdint>
#include <vector>

namespace sorv {

class MonoResampler {
public:
    // Rates must be positive and finite.
    MonoResampler(double fromRate, double toRate);

    bool ok() const { return ratio_ > 0.0; }
    // Takes `frames` more input samples, appending every output they complete to `out`.
    bool push(const float* in, std::int64_t frames, std::vector<float>& out);
    // Ends the input and appends the rest, so that `out` holds exactly
    // trunc(toRate / fromRate × input frames) samples.
    bool finish(std::vector<float>& out);

private:
    double ratio_;
    std::int64_t inputFrames_ = 0; // n so far
    std::int64_t produced_ = 0; // index of the next output
    float last_ = 0.0f; // s[n − 1] of the input so far
};

} // namespace sorv
