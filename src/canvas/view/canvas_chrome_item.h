#pragma once

// The loop region, its grips and the plain cursor, a layer of BrushWaveformView above its main
// canvas.
//
// Threads: GUI thread, except updatePaintNode(), which the scene graph calls on its render
// thread while the GUI thread waits.

#include "canvas/view/covered_rects.h"

#include <QQuickItem>
#include <vector>

namespace sorv {

class BrushWaveformView;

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

} // namespace sorv
