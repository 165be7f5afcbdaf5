#include "canvas/canvas_mesh_item.h"

#include "canvas/brush_waveform_view.h"
#include "canvas/canvas_node.h"
#include "canvas/leaf_juice.h"
#include "canvas/picture_node.h"
#include "platform/thread_handoff.h"

#include <QQuickWindow>
#include <QThreadPool>

#include <cmath>

namespace sorv {

CanvasMeshItem::CanvasMeshItem(BrushWaveformView* view)
    : QQuickItem(view), m_view(view), m_worker([this] { callQueued(this, [this] { frameDone(); }); })
{
    setFlag(ItemHasContents, true);
}

void CanvasMeshItem::startFrame(const BrushWaveformState& state, double now, qreal dpr, bool wait)
{
    if (sceneShapes(state.style))
        return;
    wait = wait || !m_anyBuilt || dpr != m_dpr;
    if ((m_worker.busy() || m_ready) && !wait) {
        m_waiting = true;
        return;
    }
    m_waiting = false;
    m_worker.finish();
    if (m_ready)
        m_renewNodes = true; // the frame done is overwritten unseen
    m_ready = false;
    m_state = state;
    m_dpr = dpr;
    QThreadPool& pool = *QThreadPool::globalInstance();
    // The leaf-pop bookkeeping on the GUI thread's engine, then only copies are read.
    const double waveStart = m_state.leafJuice
        ? m_state.leafJuice->prepareFrame(m_state.layers, m_state.liveLayer ? &*m_state.liveLayer : nullptr, now)
        : 0.0;
    m_rows = prepareRows(m_state, now, waveStart);
    m_meshes.prepare(m_state, m_rows, cameraTransform(m_rows.camera), dpr, pool);
    m_copies.take(m_state);
    if (m_rows.frame.leafJuice)
        m_rows.frame.leafJuice = m_state.leafJuice;
    m_worker.start([this, &pool] {
        m_meshes.work(pool);
        // The moving passes in item coordinates, as the painter draws them.
        m_movingBehind.reset(QTransform(), m_dpr);
        movingRowsShapes(m_movingBehind, m_state, RowsSide::behind);
        m_movingFront.reset(QTransform(), m_dpr);
        movingRowsShapes(m_movingFront, m_state, RowsSide::inFront);
    });
    if (wait)
        finishFrame();
}

void CanvasMeshItem::finishFrame()
{
    if (m_worker.finish())
        frameReady();
}

void CanvasMeshItem::frameDone()
{
    if (m_worker.take())
        frameReady();
}

void CanvasMeshItem::frameReady()
{
    m_ready = true;
    m_anyBuilt = true;
    update();
}

void CanvasMeshItem::startWaiting()
{
    if (m_waiting && isVisible())
        m_view->startMeshFrame();
}

QSGNode* CanvasMeshItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    const BrushWaveformState& s = m_view->state();
    QQuickWindow* win = window();
    if (!win || width() <= 0.0 || height() <= 0.0 || sceneShapes(s.style)) {
        delete old;
        m_renewNodes = true;
        return nullptr;
    }
    auto* root = old ? old : new QSGNode;
    // Five children, back to front: the still and moving passes behind, the layers' nodes, the
    // still and moving passes in front.
    if (root->childCount() == 0) {
        for (int i = 0; i < 5; ++i)
            root->appendChildNode(new QSGNode);
        m_renewNodes = true;
    }
    QSGNode* stillBehind = root->firstChild();
    QSGNode* movingBehind = stillBehind->nextSibling();
    QSGNode* meshNode = movingBehind->nextSibling();
    QSGNode* stillFront = meshNode->nextSibling();
    QSGNode* movingFront = stillFront->nextSibling();

    if (m_ready) {
        // Triangles the same as the last frame's (still calm layers) stay in the nodes as they are.
        if (m_renewNodes || m_meshes.changed())
            setMeshNodes(*meshNode, m_meshes.meshes(), QThreadPool::globalInstance());
        setMeshNodes(*movingBehind, m_movingBehind);
        setMeshNodes(*movingFront, m_movingFront);
        m_triangles = m_meshes.triangleCount();
        m_ready = false;
        m_renewNodes = false;
        if (m_waiting)
            callQueued(this, [this] { startWaiting(); });
    }

    const qreal dpr = win->effectiveDevicePixelRatio();
    const QSize pixels(int(std::ceil(width() * dpr)), int(std::ceil(height() * dpr)));
    showStill(*stillBehind, m_behind, m_behind.update(s, pixels, dpr));
    showStill(*stillFront, m_front, m_front.update(s, pixels, dpr));
    return root;
}

void CanvasMeshItem::showStill(QSGNode& holder, const RowsStillPicture& pass, bool changed)
{
    // The holder keeps one picture node while the side has a still part; a new picture goes into
    // its texture.
    const bool held = holder.childCount() > 0;
    if (!pass.shown()) {
        if (QSGNode* previous = holder.firstChild()) {
            holder.removeChildNode(previous);
            delete previous;
        }
        return;
    }
    const QRectF rect(0.0, 0.0, width(), height());
    if (!held)
        holder.appendChildNode(new PictureNode(QSGTexture::Linear));
    auto* node = static_cast<PictureNode*>(holder.firstChild());
    if (changed || !held)
        node->show(*window(), pass.picture(), rect, true);
    else
        node->setRect(rect);
}

} // namespace sorv
