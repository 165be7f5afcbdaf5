#pragma once

// The leaf pops as scene-graph geometry, a layer of BrushWaveformView above its main canvas.
//
// Threads: GUI thread, except updatePaintNode(), which the scene graph calls on its render
// thread while the GUI thread waits.

#include <QQuickItem>

namespace sorv {

class BrushWaveformView;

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

} // namespace sorv
