#pragma once

// The recording canvas's multi-touch and pointer gestures, apart from the events that carry
// them: a pinch (with axis weights from the fingers' angle), a two-finger vertical pan, a
// pointer scroll, and the two-touch gate that reports when two or more touches rest. Each
// gesture passes a region test when it begins (the canvas's bounds grown by 30 points); one
// that fails is ignored until it ends, end included. Positions are in the canvas's own
// coordinates. Main thread only.

#include <QPointF>
#include <QRectF>

#include <functional>
#include <optional>
#include <utility>

namespace sorv {

class ZoomPanGesture {
public:
    struct Callbacks {
        std::function<void(double scale, double scaleX, double scaleY, double anchorY)> onZoom;
        std::function<void()> onZoomEnd;
        std::function<void(double dy)> onPan;
        std::function<void()> onPanEnd;
        std::function<void(bool down)> onTwoFinger;
        std::function<void(double dxFraction, double dy)> onScroll;
        std::function<void()> onScrollEnd;
    };

    static constexpr double kRegionMargin = 30.0;

    // The weights of a pinch along x and y for fingers `dx`, `dy` apart: side by side (within
    // about 22.8° of level) only x, one above the other only y, at 45° both fully.
    static std::pair<double, double> axisWeights(double dx, double dy);

    Callbacks callbacks;
    // The canvas's size; none (or empty) fails every region test.
    std::optional<QSizeF> hook;

    bool inRegion(QPointF location) const;

    // `fingers`: the first two touches, when the pinch has them (a touchpad pinch has none).
    void pinchBegan(QPointF location, std::optional<std::pair<QPointF, QPointF>> fingers);
    void pinchChanged(double scale, QPointF location);
    void pinchEnded();

    void panBegan(QPointF location);
    // `dy`: points moved since the pan began.
    void panChanged(double dy);
    void panEnded();

    void scrollBegan(QPointF location);
    // `translation`: points scrolled since the scroll began.
    void scrollChanged(QPointF translation);
    void scrollEnded();

    // The number of touches now down; reports the gate's changes.
    void touchCount(int count);

    bool pinching() const { return pinchInRegion_; }
    bool panning() const { return panInRegion_; }
    bool scrolling() const { return scrollInRegion_; }

private:
    double axisWX_ = 1.0;
    double axisWY_ = 1.0;
    bool pinchInRegion_ = false;
    bool panInRegion_ = false;
    bool scrollInRegion_ = false;
    bool twoDown_ = false;
};

} // namespace sorv
