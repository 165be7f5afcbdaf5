#include "canvas/canvas_mesh_item.h"

#include "canvas/brush_waveform_view.h"
#include "canvas/canvas_node.h"
#include "canvas/canvas_render.h"
#include "canvas/leaf_juice.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QThreadPool>

#include <cmath>

namespace sorv {

CanvasMeshItem::CanvasMeshItem(BrushWaveformView* view) : QQuickItem(view), m_view(view)
{
    setFlag(ItemHasContents, true);
}

QSGNode* CanvasMeshItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    const BrushWaveformState& s = m_view->state();
    QQuickWindow* win = window();
    if (!win || width() <= 0.0 || height() <= 0.0 || scenePainter(s.style)) {
        delete old;
        return nullptr;
    }
    auto* root = old ? old : new QSGNode;
    // Five children, back to front: the still and moving passes behind, the layers' nodes, the
    // still and moving passes in front.
    const bool freshNodes = root->childCount() == 0;
    if (freshNodes)
        for (int i = 0; i < 5; ++i)
            root->appendChildNode(new QSGNode);
    QSGNode* stillBehind = root->firstChild();
    QSGNode* movingBehind = stillBehind->nextSibling();
    QSGNode* meshNode = movingBehind->nextSibling();
    QSGNode* stillFront = meshNode->nextSibling();
    QSGNode* movingFront = stillFront->nextSibling();

    const double now = m_view->frameDate();
    const double waveStart =
        s.leafJuice ? s.leafJuice->prepareFrame(s.layers, s.liveLayer ? &*s.liveLayer : nullptr, now) : 0.0;
    const RowsFrame rows = prepareRows(s, now, waveStart);
    const qreal dpr = win->effectiveDevicePixelRatio();
    // The layers' triangles on the pool, in paint order.
    m_meshes.build(s, rows, cameraTransform(rows.camera), dpr, *QThreadPool::globalInstance());
    // Triangles the same as last frame's (still calm layers) stay in the nodes as they are.
    if (freshNodes || m_meshes.changed())
        setMeshNodes(*meshNode, m_meshes.meshes(), QThreadPool::globalInstance());
    m_triangles = m_meshes.triangleCount();

    const QSize pixels(int(std::ceil(width() * dpr)), int(std::ceil(height() * dpr)));
    showStill(*stillBehind, m_behind, m_behind.update(s, pixels, dpr));
    showMoving(*movingBehind, m_movingBehind, RowsSide::behind, dpr);
    showStill(*stillFront, m_front, m_front.update(s, pixels, dpr));
    showMoving(*movingFront, m_movingFront, RowsSide::inFront, dpr);
    return root;
}

void CanvasMeshItem::showMoving(QSGNode& holder, CanvasMesh& mesh, RowsSide side, double dpr)
{
    // In item coordinates, as the painter draws the passes.
    mesh.reset(QTransform(), dpr);
    movingRowsShapes(mesh, m_view->state(), side);
    setMeshNodes(holder, mesh);
}

void CanvasMeshItem::showStill(QSGNode& holder, const RowsStillPicture& pass, bool changed)
{
    // A new image node for a new picture, owning its texture: the old one goes with its node.
    const bool held = holder.childCount() > 0;
    if (!changed && held == pass.shown())
        return;
    while (QSGNode* previous = holder.firstChild()) {
        holder.removeChildNode(previous);
        delete previous;
    }
    if (!pass.shown())
        return;
    QQuickWindow* win = window();
    QSGImageNode* image = win->createImageNode();
    image->setOwnsTexture(true);
    image->setTexture(win->createTextureFromImage(pass.picture(), QQuickWindow::TextureHasAlphaChannel));
    image->setRect(QRectF(0.0, 0.0, width(), height()));
    image->setFiltering(QSGTexture::Linear);
    holder.appendChildNode(image);
}

} // namespace sorv
