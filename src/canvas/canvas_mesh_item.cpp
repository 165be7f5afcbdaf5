#include "canvas/canvas_mesh_item.h"

#include "canvas/brush_waveform_view.h"
#include "canvas/canvas_node.h"
#include "canvas/canvas_render.h"
#include "canvas/leaf_juice.h"

#include <QPainter>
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
    // The first child holds the mesh's nodes; the second, when there is one, the front passes.
    QSGNode* meshNode = root->firstChild();
    const bool freshNodes = !meshNode;
    if (!meshNode) {
        meshNode = new QSGNode;
        root->appendChildNode(meshNode);
    }

    const double now = m_view->frameDate();
    const double waveStart =
        s.leafJuice ? s.leafJuice->prepareFrame(s.layers, s.liveLayer ? &*s.liveLayer : nullptr, now) : 0.0;
    const RowsFrame rows = prepareRows(s, now, waveStart);
    QTransform toItem;
    toItem.translate(rows.camera.tx, rows.camera.ty);
    toItem.scale(rows.camera.sx, rows.camera.sy);
    const qreal dpr = win->effectiveDevicePixelRatio();
    // The layers' triangles on the pool, in paint order.
    m_meshes.build(s, rows, toItem, dpr, *QThreadPool::globalInstance());
    // Triangles the same as last frame's (still calm layers) stay in the nodes as they are.
    if (freshNodes || m_meshes.changed())
        setMeshNodes(*meshNode, m_meshes.runs(), QThreadPool::globalInstance());
    m_triangles = m_meshes.vertexCount() / 3;

    // The passes in front of the layers, when the style has any.
    const bool front = hasRowsInFront(s);
    // A new image node each frame, owning its texture: the old one goes with its node.
    if (QSGNode* previous = meshNode->nextSibling()) {
        root->removeChildNode(previous);
        delete previous;
    }
    if (!front)
        return root;
    const QSize pixels(int(std::ceil(width() * dpr)), int(std::ceil(height() * dpr)));
    if (m_front.size() != pixels)
        m_front = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    m_front.setDevicePixelRatio(dpr);
    m_front.fill(Qt::transparent);
    {
        QPainter p(&m_front);
        p.setRenderHint(QPainter::Antialiasing, true);
        paintRowsInFront(p, s);
    }
    QSGImageNode* image = win->createImageNode();
    image->setOwnsTexture(true);
    root->appendChildNode(image);
    image->setTexture(win->createTextureFromImage(m_front, QQuickWindow::TextureHasAlphaChannel));
    image->setRect(QRectF(0.0, 0.0, width(), height()));
    image->setFiltering(QSGTexture::Linear);
    return root;
}

} // namespace sorv
