#pragma once

// The waterfall's analysis of a stretch of audio: 96 columns across it, each a 2048-sample FFT
// folded into 6 log-spaced bands, scaled against the loudest cell onto 0…1 over 46 dB. The
// 576 values (band-major) are what a take stores for the waterfall scene. Pure; any thread.

#include <cstdint>
#include <vector>

namespace sorv {

struct WaterfallSpectrum {
    static constexpr int kColumns = 96;
    static constexpr int kBands = 6;
    static constexpr int kCells = kColumns * kBands;
    static constexpr int kWindow = 2048;

    // The audio an analysis reads: one mono window (mean of left and right, zero-padded) per
    // column, copied out first so the analysis never touches a buffer that someone else writes.
    struct Snapshot {
        std::vector<float> windows; // kColumns × kWindow, column after column
        double sampleRate = 0.0;
        bool empty = true;
    };

    // Copies the windows of frames [start, end) (end clamped to writeEnd) out of interleaved
    // stereo samples.
    static Snapshot snapshot(const float* interleaved, std::int64_t writeEnd, double sampleRate, std::int64_t start,
                             std::int64_t end);
    // The kCells values of a snapshot; all zero for an empty or silent one.
    static std::vector<float> analyze(const Snapshot& snap);
};

} // namespace sorv
