#pragma once

// The row styles' layers drawn by the GPU: a child of BrushWaveformView that, on every frame of
// the view, works the layers' shapes out into triangles (LayerMeshes: on the global pool's
// threads, still layers kept) and hands them to the scene graph, between the passes behind the
// layers (stars, meadow) and those in front (grain, meadow, ships). Each side's still part is a
// texture made again only when its picture changes (RowsStillPicture), its moving part
// triangles worked out every frame. The meshes antialias their own edges, so the item draws
// straight into the window. Only the view shows or hides it; it reads the view's state during
// the scene graph's sync (render thread, GUI thread waiting).

#include "canvas/canvas_mesh.h"
#include "canvas/layer_meshes.h"
#include "canvas/rows_still_picture.h"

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
    // Puts `pass`'s picture in `holder` as a texture when it `changed` (or the node is missing).
    void showStill(QSGNode& holder, const RowsStillPicture& pass, bool changed);
    // Works `side`'s moving part out into `mesh` and hands it to `holder`.
    void showMoving(QSGNode& holder, CanvasMesh& mesh, RowsSide side, double dpr);

    BrushWaveformView* m_view;
    LayerMeshes m_meshes; // render thread
    // Render thread: each side's still picture and moving triangles.
    RowsStillPicture m_behind{RowsSide::behind}, m_front{RowsSide::inFront};
    CanvasMesh m_movingBehind, m_movingFront;
    std::size_t m_triangles = 0;
};

} // namespace sorv
