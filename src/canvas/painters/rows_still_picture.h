#pragma once

// The still part of one side of the row styles' passes (the stars behind the layers, the grain
// in front) as a picture for a texture, painted again only when its key or the size changes.
// Where the GPU draws the layers, the canvas's mesh item keeps one for each side and uploads
// the picture only when update() says it changed; what moves (meadow, ships) is drawn there as
// triangles over it. One thread at a time (the scene graph's render thread, GUI thread waiting).

#include "canvas/painters/canvas_render.h"

#include <QImage>

#include <cstdint>

namespace sorv {

class RowsStillPicture {
public:
    explicit RowsStillPicture(RowsSide side) : side_(side) {}

    // Brings the picture up to date for `s` at `pixels` (device pixels, `dpr` to an item
    // unit); true when it changed.
    bool update(const BrushWaveformState& s, QSize pixels, double dpr);
    // False when the side has no still part for the last state.
    bool shown() const { return !picture_.isNull(); }
    const QImage& picture() const { return picture_; }
    // How often it was painted (tests).
    int paints() const { return paints_; }

private:
    RowsSide side_;
    QImage picture_;
    std::uint64_t key_ = 0;
    double dpr_ = 0.0;
    int paints_ = 0;
};

} // namespace sorv
