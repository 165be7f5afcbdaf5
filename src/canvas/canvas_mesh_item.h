#pragma once

// The row styles' layers drawn by the GPU: a child of BrushWaveformView that, on every frame of
// the view, works the layers' shapes out into triangles (LayerMeshes: on the global pool's
// threads, still layers kept) and hands them to the scene graph,
// with the passes in front of the layers (grain, meadow, ships) painted into a texture over it.
// The mesh antialiases its own edges, so the item draws straight into the window. The view
// paints the passes behind. Only the view shows or hides it; it reads the view's state
// during the scene graph's sync (render thread, GUI thread waiting).

#include "canvas/layer_meshes.h"

#include <QImage>
#include <QQuickItem>

namespace sorv {

class BrushWaveformView;

class CanvasMeshItem final : public QQuickItem {
    Q_OBJECT
public:
    explicit CanvasMeshItem(BrushWaveformView* view);
    // Triangles in the last mesh (benchmarks).
    std::size_t lastTriangleCount() const { return m_triangles; }

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

private:
    BrushWaveformView* m_view;
    LayerMeshes m_meshes; // render thread
    QImage m_front;
    std::size_t m_triangles = 0;
};

} // namespace sorv
