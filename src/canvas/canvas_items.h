#pragma once

// The layers of BrushWaveformView above its main canvas.
//
// Threads: GUI thread, except paint() and updatePaintNode(), which the scene graph calls on its
// render thread while the GUI thread waits.

#include "canvas/canvas_gesture.h"
#include "canvas/covered_rects.h"

#include <QPointF>
#include <QQuickItem>
#include <QQuickPaintedItem>
#include <optional>
#include <vector>

namespace sorv {

class BrushWaveformView;

// Flashes and sparks of the leaf-pop engine, repainted on every displayed frame while a pop
// is alive or a take records, and left still otherwise. The view hides it while nothing is
// alive: shown, its picture (the canvas's size) is blended over the canvas at every frame.
class LeafPopItem : public QQuickPaintedItem {
    Q_OBJECT
public:
    explicit LeafPopItem(BrushWaveformView* view);
    // A pop is alive or a take records.
    bool alive() const;
    bool running() const;
    // Starts the display-rate loop when something is (or has become) alive.
    void kick();
    void paint(QPainter* painter) override;

private:
    void displayed();
    BrushWaveformView* view_;
};

// The same flashes and sparks as scene-graph triangles added to the canvas by the GPU (the view
// shows this one instead of LeafPopItem where its scene graph runs on a GPU): each displayed
// frame changes vertex data, never a picture.
class LeafPopGeometryItem : public QQuickItem {
    Q_OBJECT
public:
    explicit LeafPopGeometryItem(BrushWaveformView* view);
    bool running() const;
    void kick();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

private:
    void displayed();
    BrushWaveformView* view_;
};

// The loop region, the handle bars with their grips and, without a cursor feel, the plain cursor,
// as scene-graph rectangles (edges covered as the painter's antialiasing covers them; see
// covered_rects.h), updated only when they change, never painted.
class CanvasChromeItem : public QQuickItem {
    Q_OBJECT
public:
    explicit CanvasChromeItem(BrushWaveformView* view);
    // Works out the rectangles for the view's state and asks for an update when they differ
    // from the ones shown.
    void sync();
    // How many updates sync has asked for.
    int pictureChanges() const { return pictureChanges_; }

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

private:
    BrushWaveformView* view_;
    std::vector<CoveredRect> rects_; // what the next update shows
    std::vector<CoveredRect> next_;
    int pictureChanges_ = 0;
};

// The gem cursor: a small item that follows the cursor, updated at each step of the view's clock
// (with the main canvas's frames, 24 a second) while the gem turns, or its springs settle; a
// still gem (Reduce Motion, springs at rest) is drawn again only when the view's state moves it.
// Its line and halo are scene-graph geometry and a cached texture; only the stone is painted,
// into an image of its own size (GemCursorNode).
class CursorOverlayItem : public QQuickItem {
    Q_OBJECT
public:
    static constexpr double kWidth = 128.0;
    explicit CursorOverlayItem(BrushWaveformView* view);
    // Shows, hides and places the item for the view's current state, and wakes the view's clock
    // when the gem moves.
    void sync();
    // Shown, and turning or settling: the gem is drawn again at each step of the view's clock.
    bool running() const;
    // One step of the view's clock: the gem's next frame, while it moves.
    void step();
    // Frames stepped so far.
    int steps() const { return steps_; }

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

private:
    void place();
    BrushWaveformView* view_;
    int steps_ = 0;
};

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
