#pragma once

// One side of the row styles' passes (behind or in front of the layers) as a picture for a
// texture, painted only when it changes: the still part (stars, grain) is painted into an image
// of its own when its key or the size changes, and the moving part (meadow, ships) over a copy
// of it once for every new frame of the canvas. Where the GPU draws the layers, the canvas's
// mesh item keeps one for each side and uploads the picture only when update() says it changed.
// One thread at a time (the scene graph's render thread, GUI thread waiting).

#include "canvas/canvas_render.h"

#include <QImage>

#include <cstdint>

namespace sorv {

class RowsPassPicture {
public:
    explicit RowsPassPicture(RowsSide side) : m_side(side) {}

    // Brings the picture up to date for `s` at `pixels` (device pixels, `dpr` to an item unit)
    // on canvas frame `frame` (a new number for every new state or date); true when it changed.
    bool update(const BrushWaveformState& s, QSize pixels, double dpr, std::uint64_t frame);
    // False when the side draws nothing for the last state.
    bool shown() const { return m_shown; }
    const QImage& picture() const { return m_hasMoving ? m_moving : m_still; }
    // How often the still part was painted (tests).
    int stillPaints() const { return m_stillPaints; }

private:
    RowsSide m_side;
    QImage m_still, m_moving;
    QSize m_pixels;
    double m_dpr = 0.0;
    std::uint64_t m_stillKey = 0, m_frame = 0;
    bool m_hasStill = false, m_hasMoving = false, m_shown = false;
    int m_stillPaints = 0;
};

} // namespace sorv
