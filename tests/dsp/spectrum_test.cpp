// FFT magnitudes, log bands and the spectrum's gain control.
#include "dsp/fft_analyzer.h"
#include "dsp/sorv_spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

using namespace sorv;

TEST(FFTAnalyzer, BinCentredSineReadsTheWindowsCoherentGain)
{
    FFTAnalyzer fft(4096);
    std::vector<float> x(4096);
    for (int i = 0; i < 4096; ++i)
        x[i] = static_cast<float>(std::sin(2 * std::numbers::pi * 100 * i / 4096.0));
    const std::vector<float> mags = fft.magnitudes(x, 4096);
    ASSERT_EQ(mags.size(), 2048u);
    // Amplitude 1 × the window's mean (0.8165); the neighbours get half, two bins off nothing.
    EXPECT_NEAR(mags[100], 0.8165f, 1e-3f);
    EXPECT_NEAR(mags[99], 0.8165f / 2, 1e-3f);
    EXPECT_NEAR(mags[102], 0.0f, 1e-3f);
    EXPECT_NEAR(mags[0], 0.0f, 1e-3f);
}

TEST(FFTAnalyzer, ShortAndLongPullsAnalyseTheRightSamples)
{
    FFTAnalyzer fft(64);
    EXPECT_TRUE(fft.magnitudes(std::vector<float>{}, 10).empty());
    // A constant: DC bin = 2 × mean(window) × value.
    std::vector<float> ones(64, 1.0f);
    EXPECT_NEAR(fft.magnitudes(ones, 64)[0], 2 * 0.8165f, 1e-3f);
    // 100 samples of which the newest 64 are 1: the same.
    std::vector<float> longer(100, 5.0f);
    std::fill(longer.begin() + 36, longer.end(), 1.0f);
    EXPECT_NEAR(fft.magnitudes(longer, 100)[0], 2 * 0.8165f, 1e-3f);
    // 32 samples sit at the window's start, zero-padded after.
    std::vector<float> first(32, 1.0f);
    float expected = 0;
    for (int i = 0; i < 32; ++i)
        expected += fft.window()[i];
    EXPECT_NEAR(fft.magnitudes(first, 32)[0], 2 * expected / 64, 1e-3f);
    EXPECT_THROW(FFTAnalyzer(48), std::invalid_argument);
}

TEST(SorvSpectrum, BandEdgesAndTilt)
{
    // With 48 kHz, N = 4096 and 6 bands, band 0 covers bins 3 … 8 and band 1 starts at bin 9.
    for (int bin : {2, 3, 8, 9}) {
        std::vector<float> mags(2048, 0.0f);
        mags[bin] = 1.0f;
        const std::vector<float> bands = SorvSpectrum::logBands(mags, 6, 4096, 48000);
        ASSERT_EQ(bands.size(), 6u);
        EXPECT_EQ(bands[0] > 0, bin >= 3 && bin <= 8) << bin;
        EXPECT_EQ(bands[1] > 0, bin == 9) << bin;
    }
    std::vector<float> flat(2048, 1.0f);
    EXPECT_TRUE(SorvSpectrum::logBands(flat, 0, 4096, 48000).empty());
    EXPECT_TRUE(SorvSpectrum::logBands(flat, 4, 4096, 0).empty());
}

TEST(SorvSpectrum, TiltFactorsAtKnownCentresAndTheTopEdgeBelow32kHz)
{
    // With two bands the upper one is centred at 40 · (fTop / 40)^0.75; below 32 kHz fTop is half
    // the rate, so the rate picks the centre. Flat magnitudes of 1 read the tilt factor itself.
    struct Case {
        float centre, factor;
    };
    for (const Case& c : {Case{1000, 1.0f}, Case{2000, 1.679f}, Case{500, 0.596f}}) {
        const float sr = 2.0f * 40.0f * std::pow(c.centre / 40.0f, 4.0f / 3.0f);
        std::vector<float> flat(2048, 1.0f);
        const auto bands = SorvSpectrum::logBands(flat, 2, 4096, sr);
        ASSERT_EQ(bands.size(), 2u);
        EXPECT_NEAR(bands[1], c.factor, 2e-3f) << c.centre;
    }
}

TEST(SorvSpectrum, GainControlScalesOnA46dBRange)
{
    SorvSpectrum spectrum;
    EXPECT_TRUE(spectrum
                    .bands(
                        8, [](float*, int) { return 0; }, 48000)
                    .empty());
    EXPECT_FLOAT_EQ(spectrum.agcPeak(), 0.01f);

    const auto out = spectrum.scaleBands({1.0f, std::pow(10.0f, -23.0f / 20), std::pow(10.0f, -46.0f / 20), 0.0f});
    EXPECT_FLOAT_EQ(spectrum.agcPeak(), 1.0f);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_NEAR(out[1], 0.5f, 1e-5f);
    EXPECT_NEAR(out[2], 0.0f, 1e-5f);
    EXPECT_EQ(out[3], 0.0f);
    const auto quiet = spectrum.scaleBands({0.0f, 0.0f});
    EXPECT_FLOAT_EQ(spectrum.agcPeak(), 0.99f);
    EXPECT_EQ(quiet[0], 0.0f);

    // Through a source: a loud sine reads 1 in its band.
    SorvSpectrum live;
    const auto sine = [](float* dst, int cap) {
        for (int i = 0; i < cap; ++i)
            dst[i] = static_cast<float>(std::sin(2 * std::numbers::pi * 1000 * i / 48000.0));
        return cap;
    };
    const auto bands = live.bands(6, sine, 48000);
    ASSERT_EQ(bands.size(), 6u);
    EXPECT_FLOAT_EQ(*std::max_element(bands.begin(), bands.end()), 1.0f);
    EXPECT_FLOAT_EQ(bands[3], 1.0f); // 1 kHz sits in band 3, 800 … 2171 Hz
}
