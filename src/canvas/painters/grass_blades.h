#pragma once

// The meadow's grass: one blade to each stroke of a take, rooted along its row, bent by the wind,
// the flow and the cursor's wake, and drawn back to front. What of a layer's blades stays the
// same from frame to frame (GrassTables) can be kept by the caller.

#include "canvas/painters/layer_painter.h"

#include <array>
#include <cstdint>
#include <vector>

namespace sorv {

// A grass layer's values that stay the same from frame to frame: each blade's fixed random
// values, its root's height, and the blades' order back to front. A caller that draws a layer
// again and again keeps them; without, grassShapes works them out each time.
struct GrassTables {
    std::vector<double> r1, r2, baseY;
    // The blades drawn, back to front. A take whose blades crowd (crowdThinning) draws one of
    // each run of `thin` blades, the loudest when the tables were worked out; the others are
    // left out here, so a frame looks only at the blades it draws.
    std::vector<int> order;
    std::array<std::array<double, 9>, 9> bendOf{}; // u^2.3 at u = j / seg, seg 4 … 8
    int thin = 1;
    // What they were worked out for (the strokes by their stamp: which blade of a run is the
    // loudest changes with them, as when a take's waveform fills in).
    int n = -1;
    double x0 = 0.0, spacing = 0.0, width = 0.0, height = 0.0, y = 0.0, amplitude = 0.0;
    std::uint64_t strokes = 0;
};
// Brings `t` up to date for the grass layer of `item` (a few comparisons when it is).
void prepareGrassTables(GrassTables& t, const BrushWaveformState& s, const DrawItem& item, const LayerFrame& f);

// Grass blades, bent by the wake.
void grassShapes(ShapeSink& sink, const BrushWaveformState& s, const DrawItem& item, const LayerFrame& f,
                 ShapePart part = {}, const GrassTables* tables = nullptr);

} // namespace sorv
