#pragma once

// The scene styles (drive, strata, wall, waterfall) drawn by the GPU: a child of
// BrushWaveformView that, on every frame of the view, hands the style's shapes to a scene mesh
// and the mesh to the scene graph: vertex-coloured triangles for the flat shapes, a texture for
// an image (the strata paper, uploaded only when its pixels differ from the last upload's, and
// scaled by the GPU).
// Only the view shows or hides it; it reads the view's state during the scene graph's sync
// (render thread, GUI thread waiting).

#include "canvas/painters/scene_mesh.h"

#include <QQuickItem>

#include <atomic>
#include <vector>

namespace sorv {

class BrushWaveformView;

class CanvasSceneItem final : public QQuickItem {
    Q_OBJECT
public:
    explicit CanvasSceneItem(BrushWaveformView* view);
    // Triangles in the last mesh (benchmarks, the picture test); any thread.
    std::size_t lastTriangleCount() const { return triangles_; }
    // Textures made from images so far (tests: an unchanged image is not uploaded again); any thread.
    std::size_t textureUploads() const { return uploads_; }

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

private:
    BrushWaveformView* view_;
    SceneMesh mesh_;
    // The pixels each image node's texture was made from, by image.
    std::vector<QImage> uploaded_;
    std::atomic<std::size_t> triangles_{0};
    std::atomic<std::size_t> uploads_{0};
};

} // namespace sorv
