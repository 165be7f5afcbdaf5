#include "canvas/canvas_render.h"

#include "canvas/scene_styles.h"

// The drive, wall and waterfall scenes live with their simulations in sorv_scene_painters.

namespace sorv {

void paintDrive(QPainter& p, const BrushWaveformState& s, double now)
{
    paintDriveScene(p, s, now);
}
void paintWall(QPainter& p, const BrushWaveformState& s, double now)
{
    paintWallScene(p, s, now);
}
void paintWaterfall(QPainter& p, const BrushWaveformState& s, double now)
{
    paintWaterfallScene(p, s, now);
}

} // namespace sorv
