#include "canvas/view/canvas_mesh_item.h"

#include "canvas/painters/leaf_juice.h"
#include "canvas/view/brush_waveform_view.h"
#include "canvas/view/canvas_node.h"
#include "canvas/view/picture_node.h"
#include "platform/threads/thread_handoff.h"

#include <QQuickWindow>
#include <QThreadPool>

#include <cmath>

namespace sorv {

CanvasMeshItem::CanvasMeshItem(BrushWaveformView* view)
    : QQuickItem(view), view_(view), worker_([this] { callQueued(this, [this] { frameDone(); }); })
{
    setFlag(ItemHasContents, true);
}

void CanvasMeshItem::startFrame(const BrushWaveformState& state, double now, qreal dpr, bool wait)
{
    if (sceneShapes(state.style))
        return;
    wait = wait || !anyBuilt_ || dpr != dpr_;
    if ((worker_.busy() || ready_) && !wait) {
        waiting_ = true;
        return;
    }
    waiting_ = false;
    worker_.finish();
    if (ready_)
        renewNodes_ = true; // the frame done is overwritten unseen
    ready_ = false;
    state_ = state;
    dpr_ = dpr;
    QThreadPool& pool = *QThreadPool::globalInstance();
    // The leaf-pop bookkeeping on the GUI thread's engine, then only copies are read.
    const double waveStart = state_.leafJuice
        ? state_.leafJuice->prepareFrame(state_.layers, state_.liveLayer ? &*state_.liveLayer : nullptr, now)
        : 0.0;
    rows_ = prepareRows(state_, now, waveStart);
    meshes_.prepare(state_, rows_, cameraTransform(rows_.camera), dpr, pool);
    copies_.take(state_);
    if (rows_.frame.leafJuice)
        rows_.frame.leafJuice = state_.leafJuice;
    worker_.start([this, &pool] {
        meshes_.work(pool);
        // The moving passes in item coordinates, as the painter draws them.
        movingBehind_.reset(QTransform(), dpr_);
        movingRowsShapes(movingBehind_, state_, RowsSide::behind);
        movingFront_.reset(QTransform(), dpr_);
        movingRowsShapes(movingFront_, state_, RowsSide::inFront);
    });
    if (wait)
        finishFrame();
}

void CanvasMeshItem::finishFrame()
{
    if (worker_.finish())
        frameReady();
}

void CanvasMeshItem::frameDone()
{
    if (worker_.take())
        frameReady();
}

void CanvasMeshItem::frameReady()
{
    ready_ = true;
    anyBuilt_ = true;
    update();
}

void CanvasMeshItem::startWaiting()
{
    if (waiting_ && isVisible())
        view_->startMeshFrame();
}

QSGNode* CanvasMeshItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    const BrushWaveformState& s = view_->state();
    QQuickWindow* win = window();
    if (!win || width() <= 0.0 || height() <= 0.0 || sceneShapes(s.style)) {
        delete old;
        renewNodes_ = true;
        return nullptr;
    }
    auto* root = old ? old : new QSGNode;
    // Five children, back to front: the still and moving passes behind, the layers' nodes, the
    // still and moving passes in front.
    if (root->childCount() == 0) {
        for (int i = 0; i < 5; ++i)
            root->appendChildNode(new QSGNode);
        renewNodes_ = true;
    }
    QSGNode* stillBehind = root->firstChild();
    QSGNode* movingBehind = stillBehind->nextSibling();
    QSGNode* meshNode = movingBehind->nextSibling();
    QSGNode* stillFront = meshNode->nextSibling();
    QSGNode* movingFront = stillFront->nextSibling();

    if (ready_) {
        // Triangles the same as the last frame's (still calm layers) stay in the nodes as they are.
        if (renewNodes_ || meshes_.changed())
            setMeshNodes(*meshNode, meshes_.meshes(), QThreadPool::globalInstance());
        setMeshNodes(*movingBehind, movingBehind_);
        setMeshNodes(*movingFront, movingFront_);
        triangles_ = meshes_.triangleCount();
        ready_ = false;
        renewNodes_ = false;
        if (waiting_)
            callQueued(this, [this] { startWaiting(); });
    }

    const qreal dpr = win->effectiveDevicePixelRatio();
    const QSize pixels(int(std::ceil(width() * dpr)), int(std::ceil(height() * dpr)));
    showStill(*stillBehind, behind_, behind_.update(s, pixels, dpr));
    showStill(*stillFront, front_, front_.update(s, pixels, dpr));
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
