/*
 * Turns pinch, pan, scroll and touch-count reports into callbacks, letting through just the
 * gestures that begin near the canvas. Pinch, pan and scroll each run began, changed, ended: the
 * beginning tests the region and sets a flag, changes and the end are passed on while it is set,
 * and the end clears it. The flags are separate, so gestures can overlap; the touch gate tests no
 * region.
 */
#include "screens/recording/canvas/zoom_pan_gesture.h"

#include <algorithm>
#include <cmath>

namespace sorv {

// A share of the squared length up to 0.15 weighs nothing, from 0.5 on fully, and linearly
// between. Fingers 30° off level give shares 0.75 and 0.25, so weights 1 and about 0.29. The floor
// of 1 avoids dividing by zero; fingers on one spot get 0 and 0.
std::pair<double, double> ZoomPanGesture::axisWeights(double dx, double dy)
{
    const double l = std::max(dx * dx + dy * dy, 1.0);
    const auto weight = [l](double d) { return std::clamp((d * d / l - 0.15) / 0.35, 0.0, 1.0); };
    return {weight(dx), weight(dy)};
}

bool ZoomPanGesture::inRegion(QPointF p) const
{
    if (!hook || hook->isEmpty())
        return false;
    const QRectF region =
        QRectF(QPointF(0, 0), *hook).adjusted(-kRegionMargin, -kRegionMargin, kRegionMargin, kRegionMargin);
    return region.contains(p);
}

void ZoomPanGesture::pinchBegan(QPointF location, std::optional<std::pair<QPointF, QPointF>> fingers)
{
    pinchInRegion_ = inRegion(location);
    axisWX_ = axisWY_ = 1.0;
    if (fingers) {
        const QPointF d = fingers->second - fingers->first;
        std::tie(axisWX_, axisWY_) = axisWeights(d.x(), d.y());
    }
}

void ZoomPanGesture::pinchChanged(double scale, QPointF location)
{
    if (!pinchInRegion_ || !callbacks.onZoom)
        return;
    double anchorY = 0.5;
    if (hook && hook->height() > 0)
        anchorY = std::clamp(location.y() / hook->height(), 0.0, 1.0);
    // Raising the scale to a weight leaves a 0-weight axis at factor 1 and gives a 1-weight axis
    // the full scale.
    callbacks.onZoom(scale, std::pow(scale, axisWX_), std::pow(scale, axisWY_), anchorY);
}

void ZoomPanGesture::pinchEnded()
{
    if (pinchInRegion_ && callbacks.onZoomEnd)
        callbacks.onZoomEnd();
    pinchInRegion_ = false;
}

void ZoomPanGesture::panBegan(QPointF location)
{
    panInRegion_ = inRegion(location);
}

void ZoomPanGesture::panChanged(double dy)
{
    if (panInRegion_ && callbacks.onPan)
        callbacks.onPan(dy);
}

void ZoomPanGesture::panEnded()
{
    if (panInRegion_ && callbacks.onPanEnd)
        callbacks.onPanEnd();
    panInRegion_ = false;
}

void ZoomPanGesture::scrollBegan(QPointF location)
{
    scrollInRegion_ = inRegion(location);
}

void ZoomPanGesture::scrollChanged(QPointF translation)
{
    if (scrollInRegion_ && hook && hook->width() > 0 && callbacks.onScroll)
        callbacks.onScroll(translation.x() / hook->width(), translation.y());
}

void ZoomPanGesture::scrollEnded()
{
    if (scrollInRegion_ && callbacks.onScrollEnd)
        callbacks.onScrollEnd();
    scrollInRegion_ = false;
}

void ZoomPanGesture::touchCount(int count)
{
    const bool two = count >= 2;
    if (two == twoDown_)
        return;
    twoDown_ = two;
    if (callbacks.onTwoFinger)
        callbacks.onTwoFinger(two);
}

} // namespace sorv
