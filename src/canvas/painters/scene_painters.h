#pragma once

// The scene passes of the watercolor and grass styles. They draw on the untransformed painter
// and map simulation positions (fractions of the canvas) with the canvas's camera themselves.

#include "canvas/painters/brush_waveform_state.h"

class QPainter;

namespace sorv {
class ShapeSink;
}

namespace sorv {

// Watercolor, before the layers.
void paintStarfield(QPainter& p, const BrushWaveformState& s);
// Watercolor, after the layers: puffs, shots, ships, wrecks.
void paintShips(QPainter& p, const BrushWaveformState& s);
// Grass: far seeds with `behind`, then near seeds, bees and gnats without.
void paintMeadow(QPainter& p, const BrushWaveformState& s, bool behind);
// The same two as shapes handed to a sink (the painters above fill them through a CoverageSink).
void shipShapes(ShapeSink& sink, const BrushWaveformState& s);
void meadowShapes(ShapeSink& sink, const BrushWaveformState& s, bool behind);

} // namespace sorv
