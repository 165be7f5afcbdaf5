#pragma once

// The waterfall scene's live grid (96 columns × 6 bands, band-major) with a fading flash per
// column, and the analysis of a take on its tape (the analysis itself is WaterfallSpectrum's).

#include "dsp/waterfall_spectrum.h"

#include <cstdint>
#include <vector>

namespace sorv {
class SorvTape;
}

namespace sorv::sim {

class WaterfallField {
public:
    static constexpr int kColumns = WaterfallSpectrum::kColumns;
    static constexpr int kBands = WaterfallSpectrum::kBands;
    static constexpr int kCells = WaterfallSpectrum::kCells;
    using Snapshot = WaterfallSpectrum::Snapshot;

    void clear();
    void feed(const std::vector<float>& bandLevels, double position);
    void decay(double dt);
    // True when no column's flash is left to fade (the grid itself only changes when fed).
    bool settled() const;

    // The windows of frames [start, end) of the tape (end clamped to what is written), taken
    // where the tape lives so the analysis never touches a buffer that the engine writes.
    static Snapshot snapshot(const SorvTape& tape, std::int64_t start, std::int64_t end);
    // snapshot + WaterfallSpectrum::analyze in one call, on the calling thread.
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
