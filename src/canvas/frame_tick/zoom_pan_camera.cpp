/*
 * Keeps a zoom and centre that gestures steer and frame steps ease toward their targets. Each
 * gesture measures from a base latched at its start, so callers pass totals since then, not
 * increments, and must call the matching end method before the next gesture. Scrolling and the
 * calm pinch also write drawn values directly, which makes them follow the fingers without lag.
 */
#include "canvas/frame_tick/zoom_pan_camera.h"

#include <algorithm>
#include <cmath>

namespace sorv {

namespace {

// Each ease constant is the share of the remaining gap closed per call, so the frame rate sets the
// speed: at 0.1 a gap of 1 becomes 0.9, then 0.81.
constexpr double kZoomEase = 0.1;
constexpr double kAnchoredZoomEase = 0.5;
constexpr double kCameraEase = 0.07;
constexpr double kPanEase = 0.07;

bool finite(double v)
{
    return std::isfinite(v);
}

} // namespace

double ZoomPanCamera::halfSpan() const
{
    return 0.5 / std::max(zoomX, 1.0);
}

double ZoomPanCamera::clampPanY(double v, bool calm) const
{
    if (calm)
        return std::clamp(v, 0.0, 1.0);
    // At zoom 1 the half span is 0.5, which leaves 0.5 as the only position; at zoom 4 the range
    // is 0.125 to 0.875.
    const double h = halfSpan();
    return std::clamp(v, h, 1.0 - h);
}

double ZoomPanCamera::panZoom(bool calm) const
{
    return std::max(calm ? zoomY : zoomX, 1.0);
}

void ZoomPanCamera::pinchZoom(double scale, double scaleX, double scaleY, double anchorY, bool calm)
{
    if (!finite(scale) || !finite(scaleX) || !finite(scaleY))
        return;
    zoomInteracting = true;
    userZoomed = true;
    if (!calm) {
        zoomXTarget = std::clamp(zoomXAtPinchStart * scale, 1.0, kMaxZoomX);
        return;
    }
    zoomXTarget = std::clamp(zoomXAtPinchStart * scaleX, 1.0, kMaxZoomX);
    const double zy = std::clamp(zoomYAtPinchStart * scaleY, 1.0, kMaxZoomY);
    const double anchor = finite(anchorY) ? anchorY : 0.5;
    // Latched on the first calm step and kept until pinchEnd(). With panY 0.5, zoomY 1 and anchor
    // 0.75 the held height is 0.75; at a target zoom of 2 the pan becomes 0.75 - 0.25 / 2 = 0.625.
    if (!zoomAnchorContentY)
        zoomAnchorContentY = panY + (anchor - 0.5) / std::max(zoomY, 1.0);
    zoomYTarget = zy;
    // The anchored content stays under the fingers at once, without easing.
    const double p = clampPanY(*zoomAnchorContentY - (anchor - 0.5) / zy, true);
    panYTarget = p;
    panY = p;
}

void ZoomPanCamera::pinchEnd()
{
    // The next pinch scales from the targets, not from drawn values that may still be easing.
    // userZoomed stays set, so the auto-zoom remains off.
    zoomXAtPinchStart = zoomXTarget;
    zoomYAtPinchStart = zoomYTarget;
    zoomAnchorContentY.reset();
    zoomInteracting = false;
}

void ZoomPanCamera::panVertical(double dy, bool calm)
{
    if (!finite(dy))
        return;
    if (!panActive) {
        panActive = true;
        panYAtDragStart = panYTarget;
    }
    // A positive dy lowers the target, and zoom shrinks the move: from 0.5, 35 points at zoom 2
    // give 0.5 - 35 / 700 = 0.45.
    panYTarget = clampPanY(panYAtDragStart - dy / (kPanPointsPerHeight * panZoom(calm)), calm);
}

void ZoomPanCamera::panEnd()
{
    panActive = false;
}

void ZoomPanCamera::scroll(double dxFraction, double dy, bool calm)
{
    if (!finite(dxFraction) || !finite(dy))
        return;
    if (!scrollActive) {
        scrollActive = true;
        camXAtScrollStart = camXUser.value_or(camX);
        panYAtScrollStart = panYTarget;
    }
    const double h = halfSpan();
    const double c = std::clamp(camXAtScrollStart - dxFraction / std::max(zoomX, 1.0), h, 1.0 - h);
    // The pin outlives scrollEnd(), so easeCamera() keeps this centre and ignores the cursor until
    // camXUser is cleared.
    camXUser = c;
    camX = c;
    const double p = clampPanY(panYAtScrollStart - dy / (kPanPointsPerHeight * panZoom(calm)), calm);
    panYTarget = p;
    panY = p;
}

void ZoomPanCamera::scrollEnd()
{
    scrollActive = false;
}

void ZoomPanCamera::autoZoom(double timelineSeconds)
{
    // 30 s give a zoom of 4; anything up to 7.5 s stays at 1, and 480 s reach the limit of 64.
    if (!userZoomed)
        zoomXTarget = std::clamp(timelineSeconds / kSecondsPerScreen, 1.0, kMaxZoomX);
}

void ZoomPanCamera::easeZoom()
{
    zoomX += (zoomXTarget - zoomX) * kZoomEase;
    zoomY += (zoomYTarget - zoomY) * (zoomAnchorContentY ? kAnchoredZoomEase : kZoomEase);
}

void ZoomPanCamera::easeCamera(std::optional<double> cursor, std::optional<double> overdubFraction)
{
    const double h = halfSpan();
    double target = 0.5;
    if (camXUser)
        target = *camXUser;
    else if (cursor)
        target = *cursor;
    else if (overdubFraction)
        target = *overdubFraction;
    // The target is clamped, not the result: a cursor at 0.02 under zoom 4 aims at 0.125, so the
    // window stops at the timeline's edge.
    camX += (std::clamp(target, h, 1.0 - h) - camX) * kCameraEase;
}

void ZoomPanCamera::easePan(bool calm)
{
    panY += (clampPanY(panYTarget, calm) - panY) * kPanEase;
}

double ZoomPanCamera::canvasCentreX() const
{
    const double h = halfSpan();
    return std::min(std::max(camX, h), 1.0 - h);
}

double ZoomPanCamera::windowCentre() const
{
    // Limited to the timeline only, unlike canvasCentreX(): camX 0.05 at zoom 4 gives 0.05 here
    // and 0.125 there.
    return std::clamp(camX, 0.0, 1.0);
}

double ZoomPanCamera::windowWidth() const
{
    return 1.0 / std::max(zoomX, 1.0);
}

} // namespace sorv
