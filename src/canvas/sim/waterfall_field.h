#pragma once

// The waterfall scene's live grid (96 columns × 6 bands, band-major) with a fading flash per
// column, and the analysis that turns a finished take into its stored 576-value row.

#include <cstdint>
#include <vector>

namespace sorv {
class SorvTape;
}

namespace sorv::sim {

class WaterfallField {
public:
    static constexpr int kColumns = 96;
    static constexpr int kBands = 6;
    static constexpr int kCells = kColumns * kBands;
    static constexpr int kWindow = 2048;

    // The audio an analysis reads: one mono window (mean of left and right, zero-padded) per
    // column. Taken from the tape where the tape lives, so the analysis itself never touches a
    // buffer that the engine writes.
    struct Snapshot {
        std::vector<float> windows; // kColumns × kWindow, column after column
        double sampleRate = 0.0;
        bool empty = true;
    };

    void clear();
    void feed(const std::vector<float>& bandLevels, double position);
    void decay(double dt);

    // Copies the windows of frames [start, end) (end clamped to writeEnd) out of interleaved
    // stereo samples.
    static Snapshot snapshot(const float* interleaved, std::int64_t writeEnd, double sampleRate, std::int64_t start,
                             std::int64_t end);
    static Snapshot snapshot(const SorvTape& tape, std::int64_t start, std::int64_t end);
    // The 576 values of a snapshot: any thread.
    static std::vector<float> analyze(const Snapshot& snap);
    // snapshot + analyze in one call, on the calling thread.
    static std::vector<float> analyze(const SorvTape& tape, std::int64_t start, std::int64_t end);

    int columns = kColumns;
    int bands = kBands;
    std::vector<float> active = std::vector<float>(kCells, 0.0f);
    std::vector<float> colPop = std::vector<float>(kColumns, 0.0f);
    bool activeHasContent = false;
    float levelGate = 0.03f;
    float popDecayPerSec = 3.0f;
};

} // namespace sorv::sim
