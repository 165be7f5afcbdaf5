/*
 * Chains the steps from live samples to display levels: bands() fills the scratch buffer from the
 * source, takes its FFT magnitudes, groups them with logBands() and scales them with scaleBands().
 * Only the last step changes the gain control, whose peak carries over from call to call, so
 * results depend on the calls before.
 */
#include "dsp/sorv_spectrum.h"

#include <algorithm>
#include <cmath>

namespace sorv {

SorvSpectrum::SorvSpectrum() : analyzer_(fftSize), scratch_(fftSize, 0.0f)
{}

std::vector<float> SorvSpectrum::logBands(const std::vector<float>& mags, int count, int fftSize, float sampleRate)
{
    if (mags.empty() || count < 1 || !(sampleRate > 0.0f))
        return {};
    const float fTop = std::min(sampleRate * 0.5f, 16000.0f);
    const float ratio = fTop / 40.0f;
    const auto binCount = static_cast<std::int64_t>(mags.size());
    std::vector<float> out(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        // Band edges grow by an equal factor. At 48 kHz, size 4096 and 6 bands, ratio is 400 and
        // band 0 runs from 40 to about 108.6 Hz, which gives bins 3 to 8.
        const float f0 = 40.0f * std::pow(ratio, static_cast<float>(i) / static_cast<float>(count));
        const float f1 = 40.0f * std::pow(ratio, static_cast<float>(i + 1) / static_cast<float>(count));
        const std::int64_t b0 = std::max<std::int64_t>(static_cast<std::int64_t>(f0 * fftSize / sampleRate), 0);
        // A low band can be narrower than a bin, so it takes at least one; the cap keeps the loop
        // inside mags.
        const std::int64_t b1 =
            std::min(std::max(b0 + 1, static_cast<std::int64_t>(f1 * fftSize / sampleRate)), binCount);
        float value = 0.0f;
        for (std::int64_t b = b0; b < b1; ++b)
            value = std::max(value, mags[static_cast<std::size_t>(b)]);
        // The tilt uses the band's geometric centre: a centre of 2 kHz gains 4.5 dB and one of 500
        // Hz loses 4.5 dB.
        const float fc = 40.0f * std::pow(ratio, (static_cast<float>(i) + 0.5f) / static_cast<float>(count));
        value *= std::pow(10.0f, 4.5f * std::log2(fc / 1000.0f) / 20.0f);
        out[static_cast<std::size_t>(i)] = value;
    }
    return out;
}

std::vector<float> SorvSpectrum::scaleBands(const std::vector<float>& bands)
{
    float peak = 0.0f;
    for (float b : bands)
        peak = std::max(peak, b);
    // A louder peak is taken at once; otherwise the gain reference falls by 1% per call, so the
    // release speed follows the call rate.
    if (agcPeak_ < peak)
        agcPeak_ = peak;
    else
        agcPeak_ = std::max(agcPeak_ * agcRelease, agcFloor);
    const float d = std::max(agcPeak_, agcFloor);
    std::vector<float> out(bands.size());
    for (std::size_t i = 0; i < bands.size(); ++i) {
        const float r = bands[i] / d;
        // Maps −46 dB to 0 and the reference peak to 1: r = 0.1 is −20 dB and gives 26 / 46, about
        // 0.57. The lower bound keeps log10 away from zero.
        const float v = (20.0f * std::log10(std::max(r, 0.00001f)) + 46.0f) / 46.0f;
        out[i] = std::clamp(v, 0.0f, 1.0f);
    }
    return out;
}

std::vector<float> SorvSpectrum::bands(int count, const Source& source, float sampleRate)
{
    const int p = source ? source(scratch_.data(), fftSize) : 0;
    if (p < 1)
        return {};
    const std::vector<float> mags = analyzer_.magnitudes(scratch_.data(), fftSize, std::min(p, fftSize));
    const std::vector<float> grouped = logBands(mags, count, fftSize, sampleRate);
    if (grouped.empty())
        return {};
    return scaleBands(grouped);
}

} // namespace sorv
