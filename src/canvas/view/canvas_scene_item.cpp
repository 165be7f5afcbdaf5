/*
 * Rebuilds the scene's mesh from the view's state at each updatePaintNode and lays it out as
 * alternating triangle holders and picture nodes, so that each image is painted between the
 * triangles before and after it. Triangles are handed over anew each time, while a picture is
 * uploaded only when its pixels differ from the copy kept in uploaded_. That list matches the
 * picture nodes index by index, so it is reset whenever they are deleted or rebuilt.
 */
#include "canvas/view/canvas_scene_item.h"

#include "canvas/painters/canvas_render.h"
#include "canvas/view/brush_waveform_view.h"
#include "canvas/view/canvas_node.h"
#include "canvas/view/picture_node.h"

#include <QQuickWindow>

#include <cstring>

namespace sorv {

namespace {

// Equal size, format and stride make both buffers equally long, which memcmp relies on. Row
// padding is compared too, so a difference there merely costs an upload.
bool samePixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.format() != b.format() || a.bytesPerLine() != b.bytesPerLine())
        return false;
    return std::memcmp(a.constBits(), b.constBits(), std::size_t(a.sizeInBytes())) == 0;
}

} // namespace

CanvasSceneItem::CanvasSceneItem(BrushWaveformView* view) : QQuickItem(view), view_(view)
{
    setFlag(ItemHasContents, true);
}

QSGNode* CanvasSceneItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    const BrushWaveformState& s = view_->state();
    QQuickWindow* win = window();
    const SceneShapes shapes = sceneShapes(s.style);
    if (!win || width() <= 0.0 || height() <= 0.0 || !shapes) {
        delete old;
        uploaded_.clear();
        triangles_ = 0;
        return nullptr;
    }
    mesh_.reset(QRectF(0.0, 0.0, width(), height()), win->effectiveDevicePixelRatio());
    shapes(mesh_, s, view_->frameDate());
    const std::vector<MeshVertex>& vertices = mesh_.vertices();
    const std::vector<SceneMesh::Image>& images = mesh_.images();

    // Children: the triangles before the first image, the image, the triangles after it up to
    // the next image, …, the triangles after the last.
    const int children = 2 * int(images.size()) + 1;
    auto* root = old ? old : new QSGNode;
    // Two images give five children. When the number changes all are rebuilt, and the null images
    // put in uploaded_ force every new picture node to be filled.
    if (root->childCount() != children) {
        while (QSGNode* child = root->firstChild()) {
            root->removeChildNode(child);
            delete child;
        }
        for (int i = 0; i < children; ++i)
            root->appendChildNode(i % 2 == 0 ? new QSGNode : new PictureNode(QSGTexture::Linear));
        uploaded_.assign(images.size(), QImage());
    }
    std::size_t from = 0;
    QSGNode* child = root->firstChild();
    // Runs once more than there are images: the last pass takes the triangles after the final
    // image and leaves before images[i] is read. Two images at the same offset have an empty run
    // between them, whose holder gets no nodes.
    for (std::size_t i = 0; i <= images.size(); ++i) {
        const std::size_t to = i < images.size() ? images[i].vertexOffset : vertices.size();
        const std::span<const MeshVertex> run = std::span<const MeshVertex>(vertices).subspan(from, to - from);
        setMeshNodes(*child, std::span<const std::span<const MeshVertex>>(&run, 1));
        from = to;
        child = child->nextSibling();
        if (i == images.size())
            break;
        const SceneMesh::Image& image = images[i];
        auto* node = static_cast<PictureNode*>(child);
        if (uploaded_[i].isNull() || !samePixels(image.image, uploaded_[i])) {
            // The image is copied: its pixels are the caller's, which change once the GUI thread
            // runs again (the scene graph may upload them only as it renders).
            uploaded_[i] = image.image.copy();
            node->show(*win, uploaded_[i], image.target, false);
            ++uploads_;
        } else {
            node->setRect(image.target);
        }
        child = node->nextSibling();
    }
    triangles_ = vertices.size() / 3;
    return root;
}

} // namespace sorv
