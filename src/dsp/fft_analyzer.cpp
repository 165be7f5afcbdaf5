/*
 * Turns the newest samples of a mono block into half as many magnitudes as the FFT size. The
 * constructor builds the window table, the two FFTW buffers and the plan tied to them. Each call
 * to magnitudes() then refills the input buffer, runs the plan and reads the output buffer, so its
 * result is a fresh vector but its working memory is shared between calls.
 */
#include "dsp/fft_analyzer.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>
#include <stdexcept>

namespace sorv {

namespace {
// FFTW's planner is not thread-safe; plans are made and destroyed under this lock only.
std::mutex& plannerLock()
{
    static std::mutex lock;
    return lock;
}
} // namespace

FFTAnalyzer::FFTAnalyzer(int size) : fftSize_(size), log2N_(0)
{
    // A power of two has a single bit set, so size & (size - 1) is 0: 8 & 7 is 0, while 6 & 5 is
    // 4.
    if (size < 2 || (size & (size - 1)) != 0)
        throw std::invalid_argument("FFT size must be a power of two of at least 2");
    while ((1 << log2N_) < size)
        ++log2N_;
    window_.resize(static_cast<std::size_t>(size));
    // A periodic Hann window (divided by size, not size - 1), scaled so that its mean square is
    // about 1 for sizes above 2. It starts at 0 and peaks at 1.633 in the middle.
    for (int i = 0; i < size; ++i)
        window_[static_cast<std::size_t>(i)] =
            static_cast<float>(0.8165 * (1.0 - std::cos(2.0 * std::numbers::pi * i / size)));

    std::lock_guard guard(plannerLock());
    windowed_ = fftwf_alloc_real(static_cast<std::size_t>(size));
    spectrum_ = fftwf_alloc_complex(static_cast<std::size_t>(size / 2 + 1));
    std::fill_n(windowed_, size, 0.0f);
    plan_ = fftwf_plan_dft_r2c_1d(size, windowed_, static_cast<fftwf_complex*>(spectrum_), FFTW_ESTIMATE);
}

FFTAnalyzer::~FFTAnalyzer()
{
    std::lock_guard guard(plannerLock());
    fftwf_destroy_plan(static_cast<fftwf_plan>(plan_));
    fftwf_free(windowed_);
    fftwf_free(spectrum_);
}

std::vector<float> FFTAnalyzer::magnitudes(const float* samples, std::int64_t available, std::int64_t count)
{
    const std::int64_t n = fftSize_;
    const std::int64_t m = std::min(available, count);
    const std::int64_t k = std::min(n, m);
    if (k < 1)
        return {};
    // Skips the older samples when there are more than fit: with n = 4 and m = 10 the offset is 6,
    // so samples 6 to 9 are read.
    const std::int64_t offset = std::max<std::int64_t>(m - n, 0);
    for (std::int64_t i = 0; i < k; ++i)
        windowed_[i] = samples[offset + i] * window_[static_cast<std::size_t>(i)];
    // The buffer still holds the previous call's block, so the tail must be cleared after a short
    // one.
    std::fill(windowed_ + k, windowed_ + n, 0.0f);

    fftwf_execute(static_cast<fftwf_plan>(plan_));

    const auto* out = static_cast<const fftwf_complex*>(spectrum_);
    const float scale = 1.0f / static_cast<float>(n);
    std::vector<float> mags(static_cast<std::size_t>(n / 2));
    // FFTW gives the plain DFT; the packed real transform these magnitudes are defined on gives
    // twice that, hence the factor 2.
    const float dc = 2.0f * out[0][0];
    // For real input the first and last of the n/2 + 1 output values have no imaginary part, so
    // the real parts suffice.
    const float nyquist = 2.0f * out[n / 2][0];
    mags[0] = std::sqrt(dc * dc + nyquist * nyquist) * scale;
    for (std::int64_t j = 1; j < n / 2; ++j) {
        const float re = 2.0f * out[j][0];
        const float im = 2.0f * out[j][1];
        mags[static_cast<std::size_t>(j)] = std::sqrt(re * re + im * im) * scale;
    }
    return mags;
}

} // namespace sorv
