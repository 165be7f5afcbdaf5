/*
 * Works in two steps: snapshot() copies one mono window per column out of the stereo buffer, and
 * analyze() later turns that copy into the grid of levels. The analysis makes two passes, since
 * the loudest cell of the whole grid must be known before a cell can be scaled. Levels are
 * therefore relative to the stretch itself, not to a fixed loudness.
 */
#include "dsp/waterfall_spectrum.h"

#include "dsp/fft_analyzer.h"
#include "dsp/sorv_spectrum.h"

#include <algorithm>
#include <cmath>

namespace sorv {

WaterfallSpectrum::Snapshot WaterfallSpectrum::snapshot(const float* interleaved, std::int64_t writeEnd,
                                                        double sampleRate, std::int64_t start, std::int64_t end)
{
    Snapshot snap;
    snap.sampleRate = sampleRate;
    const std::int64_t s = std::max<std::int64_t>(start, 0);
    const std::int64_t e = std::min(writeEnd, end);
    if (e <= s || !interleaved)
        return snap;
    snap.empty = false;
    snap.windows.assign(std::size_t(kColumns) * kWindow, 0.0f);
    for (int c = 0; c < kColumns; ++c) {
        // Column centres are evenly spread: over 96000 frames from 0 they lie at 500, 1500 and so
        // on up to 95500.
        const std::int64_t centre = s + std::int64_t((double(c) + 0.5) / double(kColumns) * double(e - s));
        // The window is centred but kept inside the stretch. In that example column 0 starts at 0
        // instead of −524, and column 95 starts at 94476 with 1524 frames, the rest staying zero.
        const std::int64_t first = std::max(s, std::min(centre - kWindow / 2, e - 1));
        const std::int64_t m = std::min<std::int64_t>(e - first, kWindow);
        float* out = snap.windows.data() + std::size_t(c) * kWindow;
        const float* in = interleaved + 2 * first;
        for (std::int64_t k = 0; k < m; ++k)
            out[k] = (in[2 * k] + in[2 * k + 1]) * 0.5f;
    }
    return snap;
}

std::vector<float> WaterfallSpectrum::analyze(const Snapshot& snap)
{
    std::vector<float> result(kCells, 0.0f);
    if (snap.empty || snap.windows.size() < std::size_t(kColumns) * kWindow)
        return result;
    FFTAnalyzer fft(kWindow);
    const float sr = float(snap.sampleRate);
    std::vector<std::vector<float>> columns(kColumns);
    float gmax = 0.0f;
    for (int c = 0; c < kColumns; ++c) {
        const std::vector<float> mags =
            fft.magnitudes(snap.windows.data() + std::size_t(c) * kWindow, kWindow, kWindow);
        columns[std::size_t(c)] = SorvSpectrum::logBands(mags, kBands, kWindow, sr);
        for (float v : columns[std::size_t(c)])
            if (v > gmax)
                gmax = v;
    }
    // Silence leaves gmax at 0, as does a sample rate for which logBands() returns no bands.
    if (!(gmax > 0.0f))
        return result;
    for (int c = 0; c < kColumns; ++c) {
        const std::vector<float>& v = columns[std::size_t(c)];
        const int nb = std::min(kBands, int(v.size()));
        for (int b = 0; b < nb; ++b) {
            const float x = v[std::size_t(b)] / std::max(gmax, 1e-9f);
            const float db = (20.0f * std::log10(std::max(x, 1e-5f)) + 46.0f) / 46.0f;
            // Cells of one band lie together: band 2, column 5 is index 197. Infinity over an
            // infinite gmax gives NaN, which clamp would let through, so it is stored as 0.
            result[std::size_t(b * kColumns + c)] = std::isnan(db) ? 0.0f : std::clamp(db, 0.0f, 1.0f);
        }
    }
    return result;
}

} // namespace sorv
