#include "canvas/brush_waveform_view.h"

#include "canvas/brush_waveform_source.h"
#include "canvas/canvas_frame_painter.h"
#include "canvas/canvas_items.h"
#include "canvas/canvas_mesh_item.h"
#include "canvas/canvas_render.h"
#include "canvas/canvas_scene_item.h"
#include "canvas/leaf_juice.h"
#include "canvas/picture_node.h"
#include "platform/event_log.h"
#include "platform/json_coding.h"
#include "platform/thread_handoff.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace sorv {

namespace {

// The clock's step: the canvas and the gem redraw at most 24 times a second.
constexpr std::chrono::nanoseconds kMainStep{1'000'000'000 / 24};

} // namespace

BrushWaveformView::BrushWaveformView(QQuickItem* parent)
    : QQuickItem(parent), m_clock([] { return Date::now().seconds; }),
      m_log([](std::string_view e, std::string_view d) { perfLog(e, d); })
{
    setFlag(ItemHasContents, true);
    // The painting thread's news of a finished frame reaches the GUI thread as a queued call.
    m_frames = std::make_unique<CanvasFramePainter>(*QThreadPool::globalInstance(),
                                                    [this] { callQueued(this, [this] { adoptFrame(); }); });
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

    m_ownScheduler = std::make_unique<TimerScheduler>();
    m_scheduler = m_ownScheduler.get();
    connect(this, &QQuickItem::visibleChanged, this, &BrushWaveformView::wakeTimeline);
}

BrushWaveformView::~BrushWaveformView()
{
    stopTimeline();
    // The painting thread ends before anything it would report to goes.
    m_frames.reset();
}

void BrushWaveformView::setClock(std::function<double()> clock)
{
    m_clock = std::move(clock);
}

void BrushWaveformView::setScheduler(DelayScheduler& scheduler)
{
    const bool running = m_step.has_value();
    stopTimeline();
    m_scheduler = &scheduler;
    m_ownScheduler.reset();
    if (running)
        scheduleStep(kMainStep);
    m_overlay->sync();
}

void BrushWaveformView::scheduleStep(std::chrono::nanoseconds delay)
{
    // A main frame schedules the next step as it ends.
    if (m_step || m_inMainFrame)
        return;
    m_step = m_scheduler->schedule(delay, [this] {
        m_step.reset();
        clockStep();
    });
}

void BrushWaveformView::clockStep()
{
    if (m_mainAwake) {
        mainFrame();
        return;
    }
    const double began = m_clock();
    m_overlay->step();
    nextStep(began);
}

void BrushWaveformView::nextStep(double began)
{
    stopTimeline();
    if (!m_mainAwake && !m_overlay->running())
        return;
    const std::chrono::duration<double> took(std::clamp(m_clock() - began, 0.0, 1.0));
    scheduleStep(
        std::max(kMainStep - std::chrono::duration_cast<std::chrono::nanoseconds>(took), std::chrono::nanoseconds(0)));
}

void BrushWaveformView::stopTimeline()
{
    if (m_step)
        m_scheduler->cancel(*std::exchange(m_step, std::nullopt));
}

void BrushWaveformView::wakeTimeline()
{
    if (!window() || !isVisible())
        return;
    m_mainAwake = true;
    scheduleStep(kMainStep);
}

void BrushWaveformView::wakeClock()
{
    if (window() && isVisible())
        scheduleStep(kMainStep);
}

bool BrushWaveformView::keepsRunning() const
{
    if (!window() || !isVisible())
        return false;
    const auto* source = qobject_cast<BrushWaveformSource*>(m_source.data());
    return !source || source->moving();
}

void BrushWaveformView::setSource(QObject* source)
{
    if (source && !qobject_cast<BrushWaveformSource*>(source))
        source = nullptr;
    if (m_source == source)
        return;
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (source) {
        connect(source, &QObject::destroyed, this, [this] { emit sourceChanged(); });
        if (source->metaObject()->indexOfSignal("framesWanted()") >= 0)
            connect(source, SIGNAL(framesWanted()), this, SLOT(wakeTimeline()));
    }
    snapshotSource();
    wakeTimeline();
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
    m_waitForFrame = true;
    adoptState(zoomWasInteracting);
    wakeTimeline();
}

void BrushWaveformView::adoptState(bool zoomWasInteracting)
{
    m_stateChanged = true;
    m_state.width = width();
    m_state.height = height();
    if (window())
        m_state.displayScale = window()->effectiveDevicePixelRatio();
    if (m_state.zoomInteracting != zoomWasInteracting)
        emit zoomInteractingChanged();
    if (m_graphicsKnown && m_state.style != m_pathStyle)
        followPath();
    syncChildren();
}

void BrushWaveformView::setBackdrop(const QColor& colour)
{
    if (colour == m_backdrop)
        return;
    m_backdrop = colour;
    m_stateChanged = true;
    wakeTimeline();
    emit backdropChanged();
}

void BrushWaveformView::setZoomInteracting(bool on)
{
    if (m_state.zoomInteracting == on)
        return;
    m_state.zoomInteracting = on;
    m_stateChanged = true;
    wakeTimeline();
    emit zoomInteractingChanged();
}

double BrushWaveformView::leftEdgeInWindow() const
{
    return mapToScene(QPointF(0, 0)).x();
}

void BrushWaveformView::mainFrame()
{
    const double date = m_clock();
    m_inMainFrame = true;
    const bool newDate = m_hasFrame && date != m_frameDate;
    m_hasFrame = true;
    m_frameDate = date;
    if (newDate)
        emit frameTick(date);
    snapshotSource();
    if (newDate && m_state.leafJuice)
        m_state.leafJuice->refreshLive();
    showLeafPops();
    m_leafPops->kick();
    m_leafPopsGpu->kick();
    // The window draws again for the canvas when a new picture is done (adoptFrame), not now.
    paintFrame();
    // A new date moves the layers (sway) even when the state was not replaced.
    startMeshFrame();
    if (drawsSceneOnGpu())
        m_scene->update();
    // The gem's frame at the same step; the next step none while nothing moves.
    m_mainAwake = keepsRunning();
    m_overlay->step();
    m_inMainFrame = false;
    nextStep(date);
}

void BrushWaveformView::paintFrame()
{
    if (m_gpu || !window())
        return;
    if (!isVisible()) {
        // Nothing painted while hidden; the picture would be stale when shown again.
        if (!m_frames->picture().isNull()) {
            m_frames->dropPicture();
            showPicture();
        }
        return;
    }
    const qreal dpr = window()->effectiveDevicePixelRatio();
    const QSize pixels(int(std::ceil(width() * dpr)), int(std::ceil(height() * dpr)));
    if (m_frames->adopt())
        showPicture();
    const QImage& shown = m_frames->picture();
    if (shown.isNull() || shown.size() != pixels || shown.devicePixelRatio() != dpr)
        m_waitForFrame = true;
    // A step at the same date with the same state would paint the same picture again.
    if (!m_waitForFrame && !m_stateChanged && m_frameDate == m_startedDate)
        return;
    if (m_frames->painting() && !m_waitForFrame) {
        // Never wait on the frame in flight: this step's frame starts as soon as it is done.
        m_framePending = true;
        return;
    }
    m_framePending = false;
    m_stateChanged = false;
    m_startedDate = m_frameDate;
    m_frames->start(m_state, m_frameDate, pixels, dpr, m_backdrop);
    if (m_waitForFrame) {
        m_frames->finish();
        showPicture();
    }
    m_waitForFrame = false;
}

void BrushWaveformView::showPicture()
{
    update();
    const bool covers = !m_gpu && !m_frames->picture().isNull() && m_frames->pictureOpaque();
    if (covers == m_opaqueCover)
        return;
    m_opaqueCover = covers;
    emit opaqueCoverChanged();
}

void BrushWaveformView::startMeshFrame()
{
    if (!drawsLayersOnGpu() || !window())
        return;
    m_mesh->startFrame(m_state, m_frameDate, window()->effectiveDevicePixelRatio(), m_waitForFrame);
    m_waitForFrame = false;
}

void BrushWaveformView::adoptFrame()
{
    // The clock's next step shows the picture, in the window frame that step makes anyway.
    if (m_mainAwake && m_step && !m_framePending)
        return;
    if (!m_frames->adopt())
        return;
    showPicture();
    if (m_framePending)
        paintFrame();
}

void BrushWaveformView::finishPicture()
{
    m_frames->finish();
    if (m_framePending) {
        m_waitForFrame = true;
        paintFrame();
    }
    showPicture();
}

void BrushWaveformView::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    m_state.width = newGeometry.width();
    m_state.height = newGeometry.height();
    m_stateChanged = true;
    syncChildren();
    if (newGeometry.size() != oldGeometry.size())
        wakeTimeline();
}

void BrushWaveformView::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange) {
        if (value.window) {
            m_state.displayScale = value.window->effectiveDevicePixelRatio();
            m_mainAwake = true;
            scheduleStep(kMainStep);
            m_apiSeen = false; // a new window may draw otherwise
        } else {
            stopTimeline();
            m_mainAwake = false;
            m_frames->finish();
            m_frames->dropPicture();
            showPicture();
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
    return m_gpu && !sceneShapes(m_state.style);
}

bool BrushWaveformView::drawsSceneOnGpu() const
{
    return m_gpu && sceneShapes(m_state.style);
}

QSGNode* BrushWaveformView::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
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
        callQueued(this, [this, graphics = CanvasGraphics{api, renderer}] { choosePath(graphics); });
    }
    // Where the mesh or scene item draws the whole canvas, the item shows no picture.
    auto* node = static_cast<PictureNode*>(old);
    const QImage& picture = m_frames->picture();
    QQuickWindow* w = window();
    if (m_gpu || picture.isNull() || !w) {
        delete node;
        m_shownSerial = 0;
        return nullptr;
    }
    if (!node || m_shownSerial != m_frames->pictureSerial()) {
        if (!node)
            node = new PictureNode(QSGTexture::Nearest);
        const QRectF rect(QPointF(0.0, 0.0), QSizeF(picture.size()) / picture.devicePixelRatio());
        if (node->show(*w, picture, rect, !m_frames->pictureOpaque()))
            ++m_pictureTextures;
        ++m_picturesShown;
        m_shownSerial = m_frames->pictureSerial();
        m_shownDate = m_frames->pictureDate();
    }
    return node;
}

void BrushWaveformView::choosePath(CanvasGraphics graphics)
{
    m_graphics = std::move(graphics);
    m_graphicsKnown = true;
    followPath();
    syncChildren();
    // Painting took over from the GPU between two steps of the main timeline, or the GPU from
    // painting.
    if (m_hasFrame && !m_frames->painting() && m_frames->picture().isNull())
        paintFrame();
    if (m_hasFrame && m_waitForFrame)
        startMeshFrame();
    update();
}

void BrushWaveformView::followPath()
{
    m_pathStyle = m_state.style;
    const bool wasGpu = m_gpu;
    m_gpu = drawsStyleOnGpu(m_pathStyle, m_graphics, m_gpuUse);
    if (m_gpu != wasGpu) {
        // A picture painted before the GPU took over is out of date when painting takes over
        // again: it is not shown, and the first frame painted then is waited for.
        m_frames->finish();
        m_frames->dropPicture();
        m_waitForFrame = true;
        showPicture();
    }
    std::string line = canvasPathDetail(m_pathStyle, m_graphics, m_gpuUse);
    if (line == m_pathLine)
        return;
    m_pathLine = std::move(line);
    if (m_log)
        m_log("canvas.path", m_pathLine);
}

void BrushWaveformView::showLeafPops()
{
    const bool pops = m_state.style == WaveformStyle::watercolor && m_state.leafJuice && !m_state.reduceMotion;
    m_leafPops->setVisible(pops && !drawsLayersOnGpu() && m_leafPops->alive());
    m_leafPopsGpu->setVisible(pops && drawsLayersOnGpu());
}

void BrushWaveformView::syncChildren()
{
    // A hidden item's update still makes the window draw a frame: on the painted path that was a
    // second frame per step, before the painted picture's own.
    m_mesh->setSize(size());
    m_mesh->setVisible(drawsLayersOnGpu());
    if (drawsLayersOnGpu())
        m_mesh->update();
    m_scene->setSize(size());
    m_scene->setVisible(drawsSceneOnGpu());
    if (drawsSceneOnGpu())
        m_scene->update();
    for (QQuickItem* child : {static_cast<QQuickItem*>(m_leafPops), static_cast<QQuickItem*>(m_leafPopsGpu),
                              static_cast<QQuickItem*>(m_chrome), static_cast<QQuickItem*>(m_gesture)}) {
        child->setSize(size());
    }
    showLeafPops();
    m_chrome->sync();
    m_startHandle->sync();
    m_endHandle->sync();
    m_overlay->sync();
}

} // namespace sorv
