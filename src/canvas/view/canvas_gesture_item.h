#pragma once

// Mouse and touch over BrushWaveformView, the canvas gesture's input.
//
// Threads: GUI thread.

#include "canvas/painters/canvas_gesture.h"

#include <QQuickItem>

namespace sorv {

class BrushWaveformView;

// The canvas gesture over the whole view: mouse and touch become taps and scrubs.
class CanvasGestureItem : public QQuickItem {
    Q_OBJECT
public:
    explicit CanvasGestureItem(BrushWaveformView* view);
    CanvasGesture& gesture() { return gesture_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseUngrabEvent() override;
    void touchEvent(QTouchEvent* event) override;
    void touchUngrabEvent() override;

private:
    void cancel();
    BrushWaveformView* view_;
    CanvasGesture gesture_;
    int touchId_ = -1;
    bool tracking_ = false;
};

} // namespace sorv
