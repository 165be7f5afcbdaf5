/*
 * Translates Qt touch, native gesture and wheel events into the began, changed and ended calls of
 * a ZoomPanGesture, whose callbacks forward to the canvas's input. Touches and native gestures
 * come through an event filter on the window, wheel events straight to the item. Positions are
 * mapped into the hook before the gesture sees them. Scale and travel are passed as totals since
 * the gesture began, so the item keeps those running values itself.
 */
#include "screens/recording/canvas/zoom_pan_gesture_item.h"

#include "screens/recording/canvas/recording_canvas.h"

#include <QNativeGestureEvent>
#include <QQuickWindow>
#include <QTouchEvent>
#include <QWheelEvent>

#include <cmath>

namespace sorv {

ZoomPanGestureItem::ZoomPanGestureItem(QQuickItem* parent) : QQuickItem(parent)
{
    // The item may join, change or leave a window after it is made, so the event filter follows
    // this signal.
    connect(this, &QQuickItem::windowChanged, this, &ZoomPanGestureItem::watchWindow);
    // The canvas is looked up at each call, so setCanvas needs no rewiring, and reports are
    // dropped while there is none.
    gesture_.callbacks.onZoom = [this](double scale, double sx, double sy, double anchorY) {
        if (canvas_)
            canvas_->input()->pinchZoom(scale, sx, sy, anchorY);
    };
    gesture_.callbacks.onZoomEnd = [this] {
        if (canvas_)
            canvas_->input()->pinchEnd();
    };
    gesture_.callbacks.onPan = [this](double dy) {
        if (canvas_)
            canvas_->input()->pan(dy);
    };
    gesture_.callbacks.onPanEnd = [this] {
        if (canvas_)
            canvas_->input()->panEnd();
    };
    gesture_.callbacks.onTwoFinger = [this](bool down) {
        if (canvas_)
            canvas_->input()->setTwoFingers(down);
    };
    gesture_.callbacks.onScroll = [this](double dxFraction, double dy) {
        if (canvas_)
            canvas_->input()->scroll(dxFraction, dy);
    };
    gesture_.callbacks.onScrollEnd = [this] {
        if (canvas_)
            canvas_->input()->scrollEnd();
    };
}

ZoomPanGestureItem::~ZoomPanGestureItem()
{
    if (window_)
        window_->removeEventFilter(this);
}

void ZoomPanGestureItem::setHook(QQuickItem* hook)
{
    if (hook == hook_)
        return;
    if (hook_)
        disconnect(hook_, nullptr, this, nullptr);
    hook_ = hook;
    if (hook_) {
        connect(hook_, &QQuickItem::widthChanged, this, &ZoomPanGestureItem::syncHook);
        connect(hook_, &QQuickItem::heightChanged, this, &ZoomPanGestureItem::syncHook);
    }
    // The size signals tell of later changes alone, so the present size is copied here.
    syncHook();
    emit hookChanged();
}

void ZoomPanGestureItem::syncHook()
{
    gesture_.hook = hook_ ? std::optional<QSizeF>(hook_->size()) : std::nullopt;
}

RecordingCanvas* ZoomPanGestureItem::canvas() const
{
    return canvas_;
}

void ZoomPanGestureItem::setCanvas(RecordingCanvas* canvas)
{
    if (canvas == canvas_)
        return;
    canvas_ = canvas;
    emit canvasChanged();
}

void ZoomPanGestureItem::watchWindow(QQuickWindow* window)
{
    // Installed on the window, the gesture sees every touch before any item and takes none.
    if (window_)
        window_->removeEventFilter(this);
    window_ = window;
    if (window_)
        window_->installEventFilter(this);
}

QPointF ZoomPanGestureItem::inHook(QPointF scenePos) const
{
    return hook_ ? hook_->mapFromScene(scenePos) : scenePos;
}

bool ZoomPanGestureItem::eventFilter(QObject* watched, QEvent* event)
{
    // The window's events still reach the filter while the item is hidden or disabled, so both are
    // checked here.
    if (watched == window_ && isVisible() && isEnabled()) {
        switch (event->type()) {
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            touch(static_cast<QTouchEvent*>(event));
            break;
        case QEvent::TouchCancel:
            endTouches();
            break;
        case QEvent::NativeGesture:
            nativeGesture(static_cast<QNativeGestureEvent*>(event));
            break;
        default:
            break;
        }
    }
    // The base filter returns false, which lets the event go on to the items under it.
    return QQuickItem::eventFilter(watched, event);
}

// A cancelled touch sequence brings no further end event, so the gestures are closed here and the
// gate is told that no touch is down.
void ZoomPanGestureItem::endTouches()
{
    if (multi_) {
        gesture_.pinchEnded();
        if (twoFingerPan_)
            gesture_.panEnded();
    }
    multi_ = false;
    twoFingerPan_ = false;
    gesture_.touchCount(0);
}

void ZoomPanGestureItem::touch(QTouchEvent* event)
{
    QPointF down[2];
    int count = 0;
    for (const QEventPoint& pt : event->points()) {
        // A released point is still listed in the event that reports its lift, so it is left out
        // of the count.
        if (pt.state() == QEventPoint::Released)
            continue;
        if (count < 2)
            down[count] = inHook(pt.scenePosition());
        ++count;
    }
    // The gate first, so a scrub ends before the pinch or pan moves anything.
    gesture_.touchCount(count);
    if (count < 2) {
        if (multi_) {
            gesture_.pinchEnded();
            if (twoFingerPan_)
                gesture_.panEnded();
        }
        multi_ = false;
        twoFingerPan_ = false;
        return;
    }
    const QPointF centroid = (down[0] + down[1]) / 2.0;
    const double distance = std::hypot(down[1].x() - down[0].x(), down[1].y() - down[0].y());
    // The event that brings the second finger just fixes the reference distance and centroid;
    // movement is measured from the next one.
    if (!multi_) {
        multi_ = true;
        startDistance_ = distance;
        startCentroid_ = centroid;
        gesture_.pinchBegan(centroid, std::make_pair(down[0], down[1]));
        twoFingerPan_ = count == 2;
        if (twoFingerPan_)
            gesture_.panBegan(centroid);
        return;
    }
    // The scale is the total since the start: fingers 100 points apart that spread to 150 give
    // 1.5. Fingers that started on one spot keep scale 1 instead of dividing by zero.
    gesture_.pinchChanged(startDistance_ > 0.0 ? distance / startDistance_ : 1.0, centroid);
    // The pan takes exactly two touches; a third ends it.
    if (twoFingerPan_ && count > 2) {
        gesture_.panEnded();
        twoFingerPan_ = false;
    } else if (twoFingerPan_) {
        gesture_.panChanged(centroid.y() - startCentroid_.y());
    }
}

void ZoomPanGestureItem::nativeGesture(QNativeGestureEvent* event)
{
    const QPointF p = inHook(event->scenePosition());
    switch (event->gestureType()) {
    case Qt::ZoomNativeGesture:
        // No begin event is handled: the first value of a new kind starts the gesture and resets
        // its running total.
        if (native_ != Native::zoom) {
            native_ = Native::zoom;
            nativeScale_ = 1.0;
            // A touchpad reports no touches: both axes zoom fully.
            gesture_.pinchBegan(p, std::nullopt);
        }
        // Qt gives each zoom step as a relative change, so steps multiply: 0.1 twice gives 1.1 *
        // 1.1 = 1.21.
        nativeScale_ *= 1.0 + event->value();
        gesture_.pinchChanged(nativeScale_, p);
        break;
    case Qt::PanNativeGesture:
        if (native_ != Native::pan) {
            native_ = Native::pan;
            nativePan_ = 0.0;
            gesture_.panBegan(p);
        }
        nativePan_ += event->delta().y();
        gesture_.panChanged(nativePan_);
        break;
    case Qt::EndNativeGesture:
        if (native_ == Native::zoom)
            gesture_.pinchEnded();
        else if (native_ == Native::pan)
            gesture_.panEnded();
        native_ = Native::none;
        break;
    default:
        break;
    }
}

void ZoomPanGestureItem::wheelEvent(QWheelEvent* event)
{
    const QPointF p = inHook(event->scenePosition());
    const bool pixels = !event->pixelDelta().isNull();
    // Pixel deltas are used as they come; angle deltas are in eighths of a degree, so a notch of
    // 120 becomes 40 points and a half notch 20.
    QPointF delta =
        pixels ? QPointF(event->pixelDelta()) : QPointF(event->angleDelta()) / 120.0 * kPointsPerNotch;
    // A mouse wheel turns only one way: with Shift held it moves along the time axis, as
    // desktop programs scroll sideways.
    if ((event->modifiers() & Qt::ShiftModifier) && delta.x() == 0)
        delta = QPointF(delta.y(), 0);
    if (event->modifiers() & Qt::ControlModifier) {
        // A mouse has no pinch: each notch with Ctrl held is a pinch step of its own.
        const double notches = pixels ? event->pixelDelta().y() / kPointsPerNotch : event->angleDelta().y() / 120.0;
        gesture_.pinchBegan(p, std::nullopt);
        // Read before pinchEnded clears it, so the event is accepted just when the pointer was in
        // the region.
        const bool taken = gesture_.pinching();
        // Two notches up give 1.25 * 1.25 = 1.5625, one notch down 0.8.
        gesture_.pinchChanged(std::pow(kWheelZoomPerNotch, notches), p);
        gesture_.pinchEnded();
        event->setAccepted(taken);
        return;
    }
    switch (event->phase()) {
    case Qt::ScrollBegin:
        scrollPhased_ = true;
        scrolled_ = {};
        gesture_.scrollBegan(p);
        break;
    case Qt::ScrollUpdate:
    case Qt::ScrollMomentum:
        // Momentum or an update can arrive with no scroll open, such as after ScrollEnd; it then
        // starts a scroll from zero travel at this position.
        if (!scrollPhased_) {
            scrollPhased_ = true;
            scrolled_ = {};
            gesture_.scrollBegan(p);
        }
        scrolled_ += delta;
        gesture_.scrollChanged(scrolled_);
        break;
    case Qt::ScrollEnd:
        gesture_.scrollEnded();
        scrollPhased_ = false;
        break;
    case Qt::NoScrollPhase:
        // A wheel notch: a whole scroll of its own.
        gesture_.scrollBegan(p);
        gesture_.scrollChanged(delta);
        event->setAccepted(gesture_.scrolling());
        gesture_.scrollEnded();
        return;
    }
    event->setAccepted(gesture_.scrolling() || scrollPhased_);
}

} // namespace sorv
