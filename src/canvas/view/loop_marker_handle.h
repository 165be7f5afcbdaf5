#pragma once

// The loop points' grips over BrushWaveformView.
//
// Threads: GUI thread.

#include "canvas/painters/canvas_gesture.h"

#include <QPointF>
#include <QQuickItem>
#include <optional>

namespace sorv {

class BrushWaveformView;

// A loop point's grip: a 36-point touch square that drags the loop point, before the canvas
// gesture sees the touch.
class LoopMarkerHandle : public QQuickItem {
    Q_OBJECT
public:
    enum class End { start, end };
    LoopMarkerHandle(BrushWaveformView* view, End end);
    void sync();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void touchEvent(QTouchEvent* event) override;

private:
    void begin(QPointF scenePos);
    void move(QPointF scenePos);
    void finish();
    std::optional<double> frac() const;

    BrushWaveformView* view_;
    End end_;
    LoopHandleDrag drag_;
    QPointF startScene_;
    int touchId_ = -1;
};

} // namespace sorv
