#pragma once

// The zoom-pan gesture over the recording canvas as a Qt Quick item. It watches the window's
// touches without taking them (the canvas under it still gets every finger): two touches pinch
// and pan, and resting fingers close the two-touch gate. Touchpad pinches and pans arrive as
// native gestures; a wheel or touchpad scroll over the canvas scrolls it, and a wheel with Ctrl
// held zooms. What the gestures report goes to `canvas`'s input; `hook` is the canvas item, whose
// bounds (grown by 30 points) are the region where a gesture may begin.
//
// Threads: the GUI thread, like every Qt Quick item; it calls the canvas's input there.

#include "screens/recording/canvas/zoom_pan_gesture.h"

#include <QPointer>
#include <QQuickItem>

namespace sorv {

class RecordingCanvas;

class ZoomPanGestureItem : public QQuickItem {
    Q_OBJECT
    Q_MOC_INCLUDE("screens/recording/canvas/recording_canvas.h")
    Q_PROPERTY(QQuickItem* hook READ hook WRITE setHook NOTIFY hookChanged)
    Q_PROPERTY(sorv::RecordingCanvas* canvas READ canvas WRITE setCanvas NOTIFY canvasChanged)

public:
    // A wheel notch (120 eighths of a degree) with Ctrl held zooms by this factor.
    static constexpr double kWheelZoomPerNotch = 1.25;
    // A wheel notch scrolls this many points.
    static constexpr double kPointsPerNotch = 40.0;

    explicit ZoomPanGestureItem(QQuickItem* parent = nullptr);
    ~ZoomPanGestureItem() override;

    QQuickItem* hook() const { return hook_; }
    void setHook(QQuickItem* hook);
    RecordingCanvas* canvas() const;
    void setCanvas(RecordingCanvas* canvas);

    const ZoomPanGesture& gesture() const { return gesture_; }

signals:
    void hookChanged();
    void canvasChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void watchWindow(QQuickWindow* window);
    void syncHook();
    QPointF inHook(QPointF scenePos) const;
    void touch(QTouchEvent* event);
    void nativeGesture(QNativeGestureEvent* event);
    void endTouches();

    QPointer<QQuickItem> hook_;
    QPointer<RecordingCanvas> canvas_;
    QPointer<QQuickWindow> window_;
    ZoomPanGesture gesture_;

    // Two touches or more: where they started.
    bool multi_ = false;
    bool twoFingerPan_ = false;
    double startDistance_ = 0.0;
    QPointF startCentroid_;
    // A phased touchpad scroll and what it has moved so far.
    bool scrollPhased_ = false;
    QPointF scrolled_;
    // A native gesture: which one, and its running scale or travel.
    enum class Native { none, zoom, pan } native_ = Native::none;
    double nativeScale_ = 1.0;
    double nativePan_ = 0.0;
};

} // namespace sorv
