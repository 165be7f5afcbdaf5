#pragma once

// The gem cursor, a layer of BrushWaveformView above its main canvas.
//
// Threads: GUI thread, except updatePaintNode(), which the scene graph calls on its render
// thread while the GUI thread waits.

#include <QQuickItem>

namespace sorv {

class BrushWaveformView;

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

} // namespace sorv
