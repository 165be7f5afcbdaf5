#pragma once

// The numbers behind the moon controls and the two overlays over the canvas: how a drag becomes
// an option, how a moon is cut into a crescent, where the open menu's card and tether sit, how the
// menu's discs fan out, and where the spatial panel's disc travels. Pure functions, any thread.

#include <QPointF>
#include <QSizeF>

#include <optional>

namespace sorv {

// `index` clamped to [0, count − 1]; 0 for an empty list.
int clampMoonIndex(int index, int count);
// Whole option steps for a vertical travel (down is positive), halves rounded away from zero.
int moonSteps(double translationY, double stepHeight);
// The option a drag that began on `start` points at.
int moonHoverIndex(int start, double translationY, double stepHeight, int count);
// A tap steps to the next option and wraps; a single option stays put.
int moonTapIndex(int current, int count);

struct MoonDiscShape {
    double phase = 0; // clamped to [0, 1]
    double cutOffset = 0; // how far right the cut-out circle moves
    double litWidth = 0; // the crescent's widest part, on the left
    double rimWidth = 1;
};
MoonDiscShape moonDiscShape(double phase, double diameter);

// The open menu: its card's centre in a host of `size`, the tether's start in the host's space,
// and the tether's control point (60 above the higher end, halfway across).
QPointF moonMenuCardCentre(QSizeF size);
std::optional<QPointF> moonTetherStart(std::optional<QPointF> triggerCenter, QPointF hostOrigin);
QPointF takeDropControlPoint(QPointF a, QPointF b);

// The menu's column of discs fans from −60° at the first option to +60° at the last.
double moonMenuDiscAngle(int index, int count);
double moonMenuDiscDiameter(bool hovered);
double moonMenuDiscOpacity(bool hovered);

// The spatial panel's disc for the pad at (x, y): x to the right, y upward.
struct SpatialDisc {
    double r = 0;
    double angle = 0; // radians
    double diameter = 64;
    double phase = 1;
    QPointF offset; // from the panel's centre, y down
};
SpatialDisc spatialDisc(double x, double y);

} // namespace sorv
