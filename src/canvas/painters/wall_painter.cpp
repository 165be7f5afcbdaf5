/*
 * Draws the block wall as columns of bricks standing on the bottom of the scene band, then the
 * falling debris over them. Both take their hue from columnHue, so a piece keeps its column's
 * colour. Simulation positions are fractions, scaled here by the width and the band height.
 */
#include "canvas/painters/canvas_render.h"
#include "canvas/painters/scene_styles.h"
#include "canvas/scene_sim/block_wall.h"

#include <algorithm>

namespace sorv {

namespace {

// Hues run from 0.02 to 0.78 across the wall; a single column gets 0.02, which avoids dividing by
// zero.
double columnHue(int c, int columns)
{
    const double t = columns > 1 ? std::clamp(double(c) / double(columns - 1), 0.0, 1.0) : 0.0;
    return 0.02 + 0.76 * t;
}

} // namespace

void wallShapes(SceneSink& sink, const BrushWaveformState& s, double)
{
    const sim::BlockWall* wall = s.blockWall;
    if (!wall || wall->columns < 1 || wall->rows < 1)
        return;
    const double W = s.width;
    const SceneScope guard(sink);
    const double bandH = enterSceneBand(sink, s);
    if (bandH <= 0.0)
        return;
    const int C = wall->columns, R = wall->rows;
    const double cellW = W / C, cellH = bandH / R;
    // With cells 25 wide, 8 % would be 2, so the inset stops at 1.5 and the brick is 22 wide.
    const double inset = std::min(cellW * 0.08, 1.5);
    const double bw = cellW - 2 * inset, bh = cellH - 2 * inset;
    const double highlightH = std::max(bh * 0.18, 1.0);
    for (int c = 0; c < C && c < int(wall->intact.size()); ++c) {
        const double hue = columnHue(c, C);
        const QColor highlight = QColor::fromHsvF(float(hue), 0.82f, 0.96f, 0.3f);
        const int n = std::min(wall->intact[std::size_t(c)], R);
        for (int r = 0; r < n; ++r) {
            const double x = inset + cellW * c, y = inset + bandH - cellH * (r + 1);
            const double v = R > 1 ? 0.6 + 0.34 * double(r) / double(R - 1) : 0.6;
            sink.fillRect(QRectF(x, y, bw, bh), QColor::fromHsvF(float(hue), 0.82f, float(v), 0.92f));
            sink.fillRect(QRectF(x, y, bw, highlightH), highlight);
        }
    }
    sink.setAntialiased(true);
    for (const sim::BlockWall::Debris& d : wall->falling) {
        const double opacity = 0.9 * std::clamp(d.life, 0.0, 1.0);
        // A scope per piece keeps its shift and turn from adding to the next one's.
        const SceneScope piece(sink);
        sink.translate(d.x * W, d.y * bandH);
        sink.rotate(d.rot * 180.0 / 3.14159265358979323846);
        sink.fillRect(QRectF(-d.w * W / 2, -d.h * bandH / 2, d.w * W, d.h * bandH),
                      QColor::fromHsvF(float(columnHue(d.col, C)), 0.82f, 0.92f, float(opacity)));
    }
}

} // namespace sorv
