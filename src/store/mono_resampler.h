#pragma once

// Streaming one-channel sample-rate conversion (libsoxr, high quality), so a long file is
// converted chunk by chunk as it is read instead of after it was held whole.

#include <cstdint>
#include <vector>

struct soxr;

namespace sorv {

class MonoResampler {
public:
    // Rates must be positive and finite.
    MonoResampler(double fromRate, double toRate);
    ~MonoResampler();
    MonoResampler(const MonoResampler&) = delete;
    MonoResampler& operator=(const MonoResampler&) = delete;

    bool ok() const { return soxr_ != nullptr; }
    // Converts `frames` more input samples, appending what comes out to `out`.
    bool push(const float* in, std::int64_t frames, std::vector<float>& out);
    // Ends the input and appends the rest, so that `out` holds exactly
    // trunc(toRate / fromRate × input frames) samples (filled with silence if the filter gave
    // fewer).
    bool finish(std::vector<float>& out);

private:
    bool drain(const float* in, std::size_t frames, std::vector<float>& out);

    soxr* soxr_ = nullptr;
    double ratio_;
    std::int64_t inputFrames_ = 0;
    std::int64_t produced_ = 0;
    std::vector<float> scratch_;
};

} // namespace sorv
