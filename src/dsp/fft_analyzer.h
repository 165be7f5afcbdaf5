#pragma once

// Windowed FFT magnitudes of a block of mono samples (FFTW, single precision). The plan and every
// buffer are made once, at construction; one analyser must not be used by two threads at once.

#include <cstdint>
#include <vector>

namespace sorv {

class FFTAnalyzer {
public:
    // size: a power of two, at least 2 (the caller's precondition; anything else is rejected
    // with std::invalid_argument).
    explicit FFTAnalyzer(int size);
    ~FFTAnalyzer();
    FFTAnalyzer(const FFTAnalyzer&) = delete;
    FFTAnalyzer& operator=(const FFTAnalyzer&) = delete;

    int fftSize() const { return fftSize_; }
    unsigned log2N() const { return log2N_; }
    const std::vector<float>& window() const { return window_; }

    // N/2 magnitudes of the newest N of the first min(samples.size(), count) samples (a shorter
    // block sits at the start of the window, zero-padded). Value j ≥ 1 is 2|X_j|/N; value 0
    // folds DC and Nyquist together as 2√(X_0² + X_N/2²)/N. Empty when there is nothing to analyse.
    std::vector<float> magnitudes(const float* samples, std::int64_t available, std::int64_t count);
    std::vector<float> magnitudes(const std::vector<float>& samples, std::int64_t count)
    {
        return magnitudes(samples.data(), static_cast<std::int64_t>(samples.size()), count);
    }

private:
    int fftSize_;
    unsigned log2N_;
    std::vector<float> window_;
    float* windowed_ = nullptr; // fftwf_malloc'd, N floats
    void* spectrum_ = nullptr; // fftwf_complex[N/2 + 1]
    void* plan_ = nullptr; // fftwf_plan
};

} // namespace sorv
