#pragma once

// Loudness bands for the canvas: the newest live input, windowed FFT magnitudes, log-spaced bands
// from 40 Hz to 16 kHz (or half the rate) with a treble tilt, scaled by an automatic gain control
// onto 0…1 over 46 dB. Main thread only.

#include "dsp/fft_analyzer.h"

#include <functional>
#include <vector>

namespace sorv {

class SorvSpectrum {
public:
    static constexpr int fftSize = 4096;
    static constexpr float agcRelease = 0.99f;
    static constexpr float agcFloor = 0.0004f;

    // Fills a buffer of the given capacity with the newest samples, oldest first; returns how many.
    using Source = std::function<int(float* destination, int capacity)>;

    SorvSpectrum();

    // `count` bands in 0…1, or empty (no samples, count < 1, sampleRate ≤ 0) without touching the
    // gain control.
    std::vector<float> bands(int count, const Source& source, float sampleRate);

    // Log-spaced bands of `mags` (from an FFT of size `fftSize`) with the ±4.5 dB/octave tilt
    // around 1 kHz; no scaling. Pure.
    static std::vector<float> logBands(const std::vector<float>& mags, int count, int fftSize, float sampleRate);

    // The gain control and decibel scaling used by bands(); updates agcPeak.
    std::vector<float> scaleBands(const std::vector<float>& bands);

    float agcPeak() const { return agcPeak_; }

private:
    FFTAnalyzer analyzer_;
    std::vector<float> scratch_;
    float agcPeak_ = 0.01f;
};

} // namespace sorv
