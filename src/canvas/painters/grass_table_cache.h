#pragma once

// The grass tables (GrassTables) of every layer of a meadow drawing, by draw item, kept from
// frame to frame: a layer's are worked out again only when the layer, its row or the canvas
// changes, not in every frame (for a long take that is most of a frame's work). Whoever draws
// the meadow again and again keeps one: the painted canvas, the canvas's meshes and, through
// BrushWaveformState::grassTables, the plain painter.
// Threads: prepare on one thread; afterwards, until the next prepare, any thread may read.

#include "canvas/painters/grass_blades.h"

#include <deque>
#include <span>

namespace sorv {

class GrassTableCache {
public:
    // Brings the tables of `items` up to date for this frame; a style other than grass has none.
    void prepare(const BrushWaveformState& s, std::span<const DrawItem> items, const LayerFrame& f);
    // The tables of items[item] as of the last prepare; null when it had none to keep.
    const GrassTables* of(std::size_t item) const;

private:
    std::deque<GrassTables> tables_; // a deque: the tables stay where they are as more come
    std::size_t count_ = 0; // items with tables in the last prepare
};

} // namespace sorv
