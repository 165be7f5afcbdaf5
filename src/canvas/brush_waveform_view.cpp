#include "canvas/brush_waveform_view.h"

#include "canvas/brush_waveform_source.h"
#include "canvas/calm_layer_cache.h"
#include "canvas/canvas_items.h"
#include "canvas/canvas_mesh_item.h"
#include "canvas/canvas_render.h"
#include "canvas/canvas_scene_item.h"
#include "canvas/leaf_juice.h"
#include "canvas/strip_paint.h"
#include "platform/event_log.h"
#include "platform/json_coding.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPainter>
#include <QQuickWindow>
#include <QSGOpacityNode>
#include <QThreadPool>

#include <cmath>

namespace sorv {

BrushWaveformView::BrushWaveformView(QQuickItem* parent)
    : QQuickPaintedItem(parent), m_clock([] { return Date::now().seconds; }),
      m_calmCache(std::make_unique<CalmLayerCache>()),
      m_log([](std::string_view e, std::string_view d) { perfLog(e, d); })
{
    setAntialiasing(true);
    // Children in stacking order, back to front.
    m_mesh = new CanvasMeshItem(this);
    m_mesh->setVisible(false);
    m_scene = new CanvasSceneItem(this);
    m_scene->setVisible(false);
    m_leafPops = new LeafPopItem(this);
    m_leafPopsGpu = new LeafPopGeometryItem(this);
    m_chrome = new CanvasChromeItem(this);
    m_gesture = new CanvasGestureItem(this);
    m_startHandle = new LoopMarkerHandle(this, LoopMarkerHandle::End::start);
    m_endHandle = new LoopMarkerHandle(this, LoopMarkerHandle::End::end);
    m_overlay = new CursorOverlayItem(this);

    CanvasGesture& g = m_gesture->gesture();
    g.onTap = [this](double fx, double fy) { emit tapped(fx, fy); };
    g.onScrubStart = [this](double fx, double fy) { emit scrubStarted(fx, fy); };
    g.onScrubChange = [this](double fx, double fy) { emit scrubChanged(fx, fy); };
    g.onScrubEnd = [this] { emit scrubEnded(); };

    // The expensive main canvas redraws at most 24 times a second.
    m_mainTimer.setTimerType(Qt::PreciseTimer);
    m_mainTimer.setInterval(1000 / 24);
    connect(&m_mainTimer, &QTimer::timeout, this, &BrushWaveformView::mainFrame);
}

BrushWaveformView::~BrushWaveformView() = default;

void BrushWaveformView::setClock(std::function<double()> clock)
{
    m_clock = std::move(clock);
}

void BrushWaveformView::setSource(QObject* source)
{
    if (source && !qobject_cast<BrushWaveformSource*>(source))
        source = nullptr;
    if (m_source == source)
        return;
    if (m_source)
        disconnect(m_source, &QObject::destroyed, this, nullptr);
    m_source = source;
    if (source)
        connect(source, &QObject::destroyed, this, [this] { emit sourceChanged(); });
    snapshotSource();
    emit sourceChanged();
}

void BrushWaveformView::snapshotSource()
{
    const auto* source = qobject_cast<BrushWaveformSource*>(m_source.data());
    if (!source)
        return;
    const bool zoomWasInteracting = m_state.zoomInteracting;
    m_state = source->brushWaveformState();
    adoptState(zoomWasInteracting);
}

void BrushWaveformView::setState(BrushWaveformState state)
{
    const bool zoomWasInteracting = m_state.zoomInteracting;
    m_state = std::move(state);
    adoptState(zoomWasInteracting);
}

void BrushWaveformView::adoptState(bool zoomWasInteracting)
{
    m_state.width = width();
    m_state.height = height();
    if (window())
        m_state.displayScale = window()->effectiveDevicePixelRatio();
    if (m_state.zoomInteracting != zoomWasInteracting)
        emit zoomInteractingChanged();
    if (m_graphicsKnown && m_state.style != m_pathStyle)
        followPath();
    syncChildren();
    updatePicture();
}

void BrushWaveformView::setZoomInteracting(bool on)
{
    if (m_state.zoomInteracting == on)
        return;
    m_state.zoomInteracting = on;
    emit zoomInteractingChanged();
}

double BrushWaveformView::leftEdgeInWindow() const
{
    return mapToScene(QPointF(0, 0)).x();
}

void BrushWaveformView::mainFrame()
{
    const double date = m_clock();
    const bool newDate = m_hasFrame && date != m_frameDate;
    m_hasFrame = true;
    m_frameDate = date;
    if (newDate)
        emit frameTick(date);
    snapshotSource();
    if (newDate && m_state.leafJuice)
        m_state.leafJuice->refreshLive();
    m_leafPops->kick();
    m_leafPopsGpu->kick();
    updatePicture();
    // A new date moves the layers (sway) even when the state was not replaced.
    if (drawsLayersOnGpu())
        m_mesh->update();
    if (drawsSceneOnGpu())
        m_scene->update();
}

void BrushWaveformView::updatePicture()
{
    if (!(m_gpu && m_pictureHidden))
        update();
}

void BrushWaveformView::paint(QPainter* painter)
{
    // Where the GPU draws (m_gpu), updatePaintNode() hides the item's picture and never asks
    // for one.
    if (!m_hasFrame || m_gpu)
        return;
    if (renderTarget() != QQuickPaintedItem::Image) {
        paintMain(*painter, m_state, m_frameDate);
        return;
    }
    // The item paints into an image: the canvas is painted in strips on every core into an image
    // of its own (unchanged calm layers from the cache), then drawn into the item's.
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSize pixels(int(std::ceil(width() * dpr)), int(std::ceil(height() * dpr)));
    if (pixels.isEmpty())
        return;
    if (m_frameImage.size() != pixels)
        m_frameImage = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    m_frameImage.setDevicePixelRatio(dpr);
    paintMainInStrips(m_frameImage, m_state, m_frameDate, *QThreadPool::globalInstance(), m_calmCache.get(), true);
    painter->drawImage(QRectF(0.0, 0.0, width(), height()), m_frameImage);
}

void BrushWaveformView::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    m_state.width = newGeometry.width();
    m_state.height = newGeometry.height();
    syncChildren();
}

void BrushWaveformView::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickPaintedItem::itemChange(change, value);
    if (change == ItemSceneChange) {
        if (value.window) {
            m_state.displayScale = value.window->effectiveDevicePixelRatio();
            m_mainTimer.start();
            m_apiSeen = false; // a new window may draw otherwise
            m_pictureHidden = false;
        } else {
            m_mainTimer.stop();
        }
        syncChildren();
    }
}

void BrushWaveformView::setEventLog(std::function<void(std::string_view, std::string_view)> log)
{
    m_log = std::move(log);
}

void BrushWaveformView::setGpuUse(GpuUse use)
{
    m_gpuUse = use;
    if (m_graphicsKnown)
        choosePath(m_graphics);
}

bool BrushWaveformView::drawsLayersOnGpu() const
{
    return m_gpu && !scenePainter(m_state.style);
}

bool BrushWaveformView::drawsSceneOnGpu() const
{
    return m_gpu && scenePainter(m_state.style);
}

QSGNode* BrushWaveformView::updatePaintNode(QSGNode* old, UpdatePaintNodeData* data)
{
    // The render thread knows what draws: the graphics API, and for OpenGL its renderer (the
    // context is current here). Told to the GUI thread once per window.
    if (!m_apiSeen.exchange(true)) {
        QQuickWindow* w = window();
        const QSGRendererInterface* ri = w ? w->rendererInterface() : nullptr;
        const QSGRendererInterface::GraphicsApi api = ri ? ri->graphicsApi() : QSGRendererInterface::Unknown;
        std::string renderer;
        if (api == QSGRendererInterface::OpenGL) {
            if (QOpenGLContext* gl = QOpenGLContext::currentContext())
                if (const GLubyte* text = gl->functions()->glGetString(GL_RENDERER))
                    renderer = reinterpret_cast<const char*>(text);
        }
        QMetaObject::invokeMethod(
            this, [this, graphics = CanvasGraphics{api, renderer}] { choosePath(graphics); }, Qt::QueuedConnection);
    }
    // Where the mesh or scene item draws the whole canvas, the item's own picture would be a
    // blank full-window texture blended on every frame. Its node (which QQuickPaintedItem keeps)
    // goes under an opacity node of 0 instead, whose subtree the renderer skips; it comes back
    // out when the item paints again.
    auto* hidden = old && old->type() == QSGNode::OpacityNodeType ? static_cast<QSGOpacityNode*>(old) : nullptr;
    QSGNode* picture = hidden ? hidden->firstChild() : old;
    m_pictureHidden = m_gpu;
    if (m_gpu) {
        if (hidden)
            return hidden;
        hidden = new QSGOpacityNode;
        hidden->setOpacity(0.0);
        if (picture) {
            if (QSGNode* parent = picture->parent())
                parent->removeChildNode(picture);
            hidden->appendChildNode(picture);
        }
        return hidden;
    }
    if (hidden) {
        if (picture)
            hidden->removeChildNode(picture);
        delete hidden;
    }
    return QQuickPaintedItem::updatePaintNode(picture, data);
}

void BrushWaveformView::choosePath(CanvasGraphics graphics)
{
    m_graphics = std::move(graphics);
    m_graphicsKnown = true;
    followPath();
    syncChildren();
    updatePicture();
}

void BrushWaveformView::followPath()
{
    m_pathStyle = m_state.style;
    m_gpu = drawsStyleOnGpu(m_pathStyle, m_graphics, m_gpuUse);
    std::string line = canvasPathDetail(m_pathStyle, m_graphics, m_gpuUse);
    if (line == m_pathLine)
        return;
    m_pathLine = std::move(line);
    if (m_log)
        m_log("canvas.path", m_pathLine);
}

void BrushWaveformView::syncChildren()
{
    m_mesh->setSize(size());
    m_mesh->setVisible(drawsLayersOnGpu());
    m_mesh->update();
    m_scene->setSize(size());
    m_scene->setVisible(drawsSceneOnGpu());
    m_scene->update();
    for (QQuickItem* child : {static_cast<QQuickItem*>(m_leafPops), static_cast<QQuickItem*>(m_leafPopsGpu),
                              static_cast<QQuickItem*>(m_chrome), static_cast<QQuickItem*>(m_gesture)}) {
        child->setSize(size());
    }
    const bool pops = m_state.style == WaveformStyle::watercolor && m_state.leafJuice && !m_state.reduceMotion;
    m_leafPops->setVisible(pops && !drawsLayersOnGpu());
    m_leafPopsGpu->setVisible(pops && drawsLayersOnGpu());
    m_chrome->sync();
    m_startHandle->sync();
    m_endHandle->sync();
    m_overlay->sync();
}

} // namespace sorv
