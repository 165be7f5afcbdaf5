/*
 * Turns drag travel and taps into option indices, with both paths clamped by one helper, and
 * computes the disc, card and tether layout from plain numbers without keeping state.
 */
#include "screens/recording/controls/moon_geometry.h"

#include <algorithm>
#include <cmath>

namespace sorv {

int clampMoonIndex(int index, int count)
{
    // An empty list must be caught first: std::clamp is undefined when its upper bound, here -1,
    // is below the lower.
    return count <= 0 ? 0 : std::clamp(index, 0, count - 1);
}

int moonSteps(double translationY, double stepHeight)
{
    return int(std::lround(translationY / stepHeight));
}

int moonHoverIndex(int start, double translationY, double stepHeight, int count)
{
    return clampMoonIndex(start + moonSteps(translationY, stepHeight), count);
}

int moonTapIndex(int current, int count)
{
    // Clamping before the step makes a stale index wrap too: with 4 options, 9 becomes 3 and then
    // 0.
    return count <= 0 ? 0 : (clampMoonIndex(current, count) + 1) % count;
}

MoonDiscShape moonDiscShape(double phase, double diameter)
{
    const double p = std::clamp(phase, 0.0, 1.0);
    return {p, p * diameter, p * diameter, std::max(0.03 * diameter, 1.0)};
}

QPointF moonMenuCardCentre(QSizeF size)
{
    return {size.width() / 2, size.height() / 2 - 40};
}

std::optional<QPointF> moonTetherStart(std::optional<QPointF> triggerCenter, QPointF hostOrigin)
{
    if (!triggerCenter)
        return std::nullopt;
    return *triggerCenter - hostOrigin;
}

QPointF takeDropControlPoint(QPointF a, QPointF b)
{
    return {(a.x() + b.x()) / 2, std::min(a.y(), b.y()) - 60};
}

double moonMenuDiscAngle(int index, int count)
{
    // With 5 options index 1 gives (1/4 - 0.5) * 120 = -30; a count below 2 is treated as 2, so
    // nothing divides by zero.
    return (double(index) / (std::max(count, 2) - 1) - 0.5) * 120.0;
}

double moonMenuDiscDiameter(bool hovered)
{
    return hovered ? 92 : 18;
}

double moonMenuDiscOpacity(bool hovered)
{
    return hovered ? 1.0 : 0.32;
}

SpatialDisc spatialDisc(double x, double y)
{
    SpatialDisc disc;
    disc.r = std::min(std::hypot(x, y), 1.0);
    disc.angle = std::atan2(-y, x);
    disc.diameter = 64 * (1 - 0.45 * disc.r);
    disc.phase = 1 - 0.7 * disc.r;
    // Travel grows as the disc shrinks: 74 at the centre (diameter 64), 88.4 at full radius
    // (diameter 35.2).
    const double travel = 120 - disc.diameter / 2 - 14;
    disc.offset = QPointF(x * travel, -y * travel);
    return disc;
}

} // namespace sorv
