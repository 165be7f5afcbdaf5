/*
 * Keeps a live grid that holds the loudest level seen in each cell, plus a flash per column that
 * feed() lights and decay() fades. The grid keeps its levels until clear(), so only the flash
 * depends on time. Analysis of a tape is separate and stateless: a snapshot is taken first, and
 * the spectrum code then works on that alone.
 */
#include "canvas/scene_sim/waterfall_field.h"

#include "store/model/sorv_tape.h"

#include <algorithm>
#include <cmath>

namespace sorv::sim {

void WaterfallField::clear()
{
    std::fill(active.begin(), active.end(), 0.0f);
    std::fill(colPop.begin(), colPop.end(), 0.0f);
    activeHasContent = false;
}

void WaterfallField::feed(const std::vector<float>& bandLevels, double position)
{
    // Not-a-number positions land on column 0, like negative ones.
    const int col = position < 0.99999 ? int(std::max(std::isnan(position) ? 0.0 : position, 0.0) * 96.0) : 95;
    if (bandLevels.empty())
        return;
    bool changed = false;
    const std::size_t n = bandLevels.size();
    for (int b = 0; b < kBands; ++b) {
        // With fewer levels than bands the last level fills the rest: two levels put the second
        // one in bands 1 to 5.
        const float v = bandLevels[std::min(n - 1, std::size_t(b))];
        float& cell = active[std::size_t(b * kColumns + col)];
        // Cells only rise, so passing over a column again with quieter sound neither changes it
        // nor renews its flash.
        if (v >= levelGate && cell < v) {
            cell = std::min(v, 1.0f);
            changed = true;
        }
    }
    if (changed) {
        colPop[std::size_t(col)] = 1.0f;
        activeHasContent = true;
    }
}

bool WaterfallField::settled() const
{
    return std::all_of(colPop.begin(), colPop.end(), [](float p) { return !(p > 0.0f); });
}

void WaterfallField::decay(double dt)
{
    // Written as a negation so that NaN is turned away along with zero and negative steps.
    if (!(dt > 0.0))
        return;
    // One call takes at most 0.1 s, which is 0.3 of a flash at the default rate.
    const float d = float(std::min(dt, 0.1));
    for (float& p : colPop)
        if (p > 0.0f)
            p = std::max(p - d * popDecayPerSec, 0.0f);
}

WaterfallField::Snapshot WaterfallField::snapshot(const SorvTape& tape, std::int64_t start, std::int64_t end)
{
    // The limit handed on never exceeds the tape's capacity, even if writeEnd() is larger.
    const std::int64_t writeEnd = std::min(tape.writeEnd(), tape.capacity());
    return WaterfallSpectrum::snapshot(tape.buffer(), writeEnd, tape.sampleRate(), start, end);
}

std::vector<float> WaterfallField::analyze(const SorvTape& tape, std::int64_t start, std::int64_t end)
{
    return WaterfallSpectrum::analyze(snapshot(tape, start, end));
}

} // namespace sorv::sim
