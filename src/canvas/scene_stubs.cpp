#include "canvas/canvas_render.h"

// The drive, wall and waterfall scenes have painters of their own that draw alone; until they
// are in, these styles show an empty canvas under the loop markers and the cursor.

namespace sorv {

void paintDrive(QPainter&, const BrushWaveformState&, double) {}
void paintWall(QPainter&, const BrushWaveformState&, double) {}
void paintWaterfall(QPainter&, const BrushWaveformState&, double) {}

} // namespace sorv
