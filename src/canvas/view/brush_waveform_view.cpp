#include "canvas/view/brush_waveform_view.h"

#include "canvas/painters/brush_waveform_source.h"
#include "canvas/view/canvas_frame_painter.h"
#include "canvas/view/canvas_chrome_item.h"
#include "canvas/view/canvas_gesture_item.h"
#include "canvas/view/canvas_mesh_item.h"
#include "canvas/painters/canvas_render.h"
#include "canvas/view/canvas_scene_item.h"
#include "canvas/view/cursor_overlay_item.h"
#include "canvas/painters/leaf_juice.h"
#include "canvas/view/leaf_pop_geometry_item.h"
#include "canvas/view/leaf_pop_item.h"
#include "canvas/view/loop_marker_handle.h"
#include "canvas/view/picture_node.h"
#include "platform/base/event_log.h"
#include "platform/files/json_coding.h"
#include "platform/threads/thread_handoff.h"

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
    : QQuickItem(parent), clock_([] { return Date::now().seconds; }),
      log_([](std::string_view e, std::string_view d) { perfLog(e, d); })
{
    setFlag(ItemHasContents, true);
    // The painting thread's news of a finished frame reaches the GUI thread as a queued call.
    frames_ = std::make_unique<CanvasFramePainter>(*QThreadPool::globalInstance(),
                                                    [this] { callQueued(this, [this] { adoptFrame(); }); });
    // Children in stacking order, back to front.
    mesh_ = new CanvasMeshItem(this);
    mesh_->setVisible(false);
    scene_ = new CanvasSceneItem(this);
    scene_->setVisible(false);
    leafPops_ = new LeafPopItem(this);
    leafPopsGpu_ = new LeafPopGeometryItem(this);
    chrome_ = new CanvasChromeItem(this);
    gesture_ = new CanvasGestureItem(this);
    startHandle_ = new LoopMarkerHandle(this, LoopMarkerHandle::End::start);
    endHandle_ = new LoopMarkerHandle(this, LoopMarkerHandle::End::end);
    overlay_ = new CursorOverlayItem(this);

    CanvasGesture& g = gesture_->gesture();
    g.onTap = [this](double fx, double fy) { emit tapped(fx, fy); };
    g.onScrubStart = [this](double fx, double fy) { emit scrubStarted(fx, fy); };
    g.onScrubChange = [this](double fx, double fy) { emit scrubChanged(fx, fy); };
    g.onScrubEnd = [this] { emit scrubEnded(); };

    ownScheduler_ = std::make_unique<TimerScheduler>();
    scheduler_ = ownScheduler_.get();
    connect(this, &QQuickItem::visibleChanged, this, &BrushWaveformView::wakeTimeline);
}

BrushWaveformView::~BrushWaveformView()
{
    stopTimeline();
    // The painting thread ends before anything it would report to goes.
    frames_.reset();
}

void BrushWaveformView::setClock(std::function<double()> clock)
{
    clock_ = std::move(clock);
}

void BrushWaveformView::setScheduler(DelayScheduler& scheduler)
{
    const bool running = step_.has_value();
    stopTimeline();
    scheduler_ = &scheduler;
    ownScheduler_.reset();
    if (running)
        scheduleStep(kMainStep);
    overlay_->sync();
}

void BrushWaveformView::scheduleStep(std::chrono::nanoseconds delay)
{
    // A main frame schedules the next step as it ends.
    if (step_ || inMainFrame_)
        return;
    step_ = scheduler_->schedule(delay, [this] {
        step_.reset();
        clockStep();
    });
}

void BrushWaveformView::clockStep()
{
    if (mainAwake_) {
        mainFrame();
        return;
    }
    const double began = clock_();
    overlay_->step();
    nextStep(began);
}

void BrushWaveformView::nextStep(double began)
{
    stopTimeline();
    if (!mainAwake_ && !overlay_->running())
        return;
    const std::chrono::duration<double> took(std::clamp(clock_() - began, 0.0, 1.0));
    scheduleStep(
        std::max(kMainStep - std::chrono::duration_cast<std::chrono::nanoseconds>(took), std::chrono::nanoseconds(0)));
}

void BrushWaveformView::stopTimeline()
{
    if (step_)
        scheduler_->cancel(*std::exchange(step_, std::nullopt));
}

void BrushWaveformView::wakeTimeline()
{
    if (!window() || !isVisible())
        return;
    mainAwake_ = true;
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
    const auto* source = qobject_cast<BrushWaveformSource*>(source_.data());
    return !source || source->moving();
}

void BrushWaveformView::setSource(QObject* source)
{
    if (source && !qobject_cast<BrushWaveformSource*>(source))
        source = nullptr;
    if (source_ == source)
        return;
    if (source_)
        disconnect(source_, nullptr, this, nullptr);
    source_ = source;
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
    const auto* source = qobject_cast<BrushWaveformSource*>(source_.data());
    if (!source)
        return;
    const bool zoomWasInteracting = state_.zoomInteracting;
    state_ = source->brushWaveformState();
    adoptState(zoomWasInteracting);
}

void BrushWaveformView::setState(BrushWaveformState state)
{
    const bool zoomWasInteracting = state_.zoomInteracting;
    state_ = std::move(state);
    waitForFrame_ = true;
    adoptState(zoomWasInteracting);
    wakeTimeline();
}

void BrushWaveformView::adoptState(bool zoomWasInteracting)
{
    stateChanged_ = true;
    state_.width = width();
    state_.height = height();
    if (window())
        state_.displayScale = window()->effectiveDevicePixelRatio();
    if (state_.zoomInteracting != zoomWasInteracting)
        emit zoomInteractingChanged();
    if (graphicsKnown_ && state_.style != pathStyle_)
        followPath();
    syncChildren();
}

void BrushWaveformView::setBackdrop(const QColor& colour)
{
    if (colour == backdrop_)
        return;
    backdrop_ = colour;
    stateChanged_ = true;
    wakeTimeline();
    emit backdropChanged();
}

void BrushWaveformView::setZoomInteracting(bool on)
{
    if (state_.zoomInteracting == on)
        return;
    state_.zoomInteracting = on;
    stateChanged_ = true;
    wakeTimeline();
    emit zoomInteractingChanged();
}

double BrushWaveformView::leftEdgeInWindow() const
{
    return mapToScene(QPointF(0, 0)).x();
}

void BrushWaveformView::mainFrame()
{
    const double date = clock_();
    inMainFrame_ = true;
    const bool newDate = hasFrame_ && date != frameDate_;
    hasFrame_ = true;
    frameDate_ = date;
    if (newDate)
        emit frameTick(date);
    snapshotSource();
    if (newDate && state_.leafJuice)
        state_.leafJuice->refreshLive();
    showLeafPops();
    leafPops_->kick();
    leafPopsGpu_->kick();
    // The window draws again for the canvas when a new picture is done (adoptFrame), not now.
    paintFrame();
    // A new date moves the layers (sway) even when the state was not replaced.
    startMeshFrame();
    if (drawsSceneOnGpu())
        scene_->update();
    // The gem's frame at the same step; the next step none while nothing moves.
    mainAwake_ = keepsRunning();
    overlay_->step();
    inMainFrame_ = false;
    nextStep(date);
}

void BrushWaveformView::paintFrame()
{
    if (gpu_ || !window())
        return;
    if (!isVisible()) {
        // Nothing painted while hidden; the picture would be stale when shown again.
        if (!frames_->picture().isNull()) {
            frames_->dropPicture();
            showPicture();
        }
        return;
    }
    const qreal dpr = window()->effectiveDevicePixelRatio();
    const QSize pixels(int(std::ceil(width() * dpr)), int(std::ceil(height() * dpr)));
    if (frames_->adopt())
        showPicture();
    const QImage& shown = frames_->picture();
    if (shown.isNull() || shown.size() != pixels || shown.devicePixelRatio() != dpr)
        waitForFrame_ = true;
    // A step at the same date with the same state would paint the same picture again.
    if (!waitForFrame_ && !stateChanged_ && frameDate_ == startedDate_)
        return;
    if (frames_->painting() && !waitForFrame_) {
        // Never wait on the frame in flight: this step's frame starts as soon as it is done.
        framePending_ = true;
        return;
    }
    framePending_ = false;
    stateChanged_ = false;
    startedDate_ = frameDate_;
    frames_->start(state_, frameDate_, pixels, dpr, backdrop_);
    if (waitForFrame_) {
        frames_->finish();
        showPicture();
    }
    waitForFrame_ = false;
}

void BrushWaveformView::showPicture()
{
    update();
    const bool covers = !gpu_ && !frames_->picture().isNull() && frames_->pictureOpaque();
    if (covers == opaqueCover_)
        return;
    opaqueCover_ = covers;
    emit opaqueCoverChanged();
}

void BrushWaveformView::startMeshFrame()
{
    if (!drawsLayersOnGpu() || !window())
        return;
    mesh_->startFrame(state_, frameDate_, window()->effectiveDevicePixelRatio(), waitForFrame_);
    waitForFrame_ = false;
}

void BrushWaveformView::adoptFrame()
{
    // The clock's next step shows the picture, in the window frame that step makes anyway.
    if (mainAwake_ && step_ && !framePending_)
        return;
    if (!frames_->adopt())
        return;
    showPicture();
    if (framePending_)
        paintFrame();
}

void BrushWaveformView::finishPicture()
{
    frames_->finish();
    if (framePending_) {
        waitForFrame_ = true;
        paintFrame();
    }
    showPicture();
}

void BrushWaveformView::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    state_.width = newGeometry.width();
    state_.height = newGeometry.height();
    stateChanged_ = true;
    syncChildren();
    if (newGeometry.size() != oldGeometry.size())
        wakeTimeline();
}

void BrushWaveformView::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange) {
        if (value.window) {
            state_.displayScale = value.window->effectiveDevicePixelRatio();
            mainAwake_ = true;
            scheduleStep(kMainStep);
            apiSeen_ = false; // a new window may draw otherwise
        } else {
            stopTimeline();
            mainAwake_ = false;
            frames_->finish();
            frames_->dropPicture();
            showPicture();
        }
        syncChildren();
    }
}

void BrushWaveformView::setEventLog(std::function<void(std::string_view, std::string_view)> log)
{
    log_ = std::move(log);
}

void BrushWaveformView::setGpuUse(GpuUse use)
{
    gpuUse_ = use;
    if (graphicsKnown_)
        choosePath(graphics_);
}

bool BrushWaveformView::drawsLayersOnGpu() const
{
    return gpu_ && !sceneShapes(state_.style);
}

bool BrushWaveformView::drawsSceneOnGpu() const
{
    return gpu_ && sceneShapes(state_.style);
}

QSGNode* BrushWaveformView::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    // The render thread knows what draws: the graphics API, and for OpenGL its renderer (the
    // context is current here). Told to the GUI thread once per window.
    if (!apiSeen_.exchange(true)) {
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
    const QImage& picture = frames_->picture();
    QQuickWindow* w = window();
    if (gpu_ || picture.isNull() || !w) {
        delete node;
        shownSerial_ = 0;
        return nullptr;
    }
    if (!node || shownSerial_ != frames_->pictureSerial()) {
        if (!node)
            node = new PictureNode(QSGTexture::Nearest);
        const QRectF rect(QPointF(0.0, 0.0), QSizeF(picture.size()) / picture.devicePixelRatio());
        if (node->show(*w, picture, rect, !frames_->pictureOpaque()))
            ++pictureTextures_;
        ++picturesShown_;
        shownSerial_ = frames_->pictureSerial();
        shownDate_ = frames_->pictureDate();
    }
    return node;
}

void BrushWaveformView::choosePath(CanvasGraphics graphics)
{
    graphics_ = std::move(graphics);
    graphicsKnown_ = true;
    followPath();
    syncChildren();
    // Painting took over from the GPU between two steps of the main timeline, or the GPU from
    // painting.
    if (hasFrame_ && !frames_->painting() && frames_->picture().isNull())
        paintFrame();
    if (hasFrame_ && waitForFrame_)
        startMeshFrame();
    update();
}

void BrushWaveformView::followPath()
{
    pathStyle_ = state_.style;
    const bool wasGpu = gpu_;
    gpu_ = drawsStyleOnGpu(pathStyle_, graphics_, gpuUse_);
    if (gpu_ != wasGpu) {
        // A picture painted before the GPU took over is out of date when painting takes over
        // again: it is not shown, and the first frame painted then is waited for.
        frames_->finish();
        frames_->dropPicture();
        waitForFrame_ = true;
        showPicture();
    }
    std::string line = canvasPathDetail(pathStyle_, graphics_, gpuUse_);
    if (line == pathLine_)
        return;
    pathLine_ = std::move(line);
    if (log_)
        log_("canvas.path", pathLine_);
}

void BrushWaveformView::showLeafPops()
{
    const bool pops = state_.style == WaveformStyle::watercolor && state_.leafJuice && !state_.reduceMotion;
    leafPops_->setVisible(pops && !drawsLayersOnGpu() && leafPops_->alive());
    leafPopsGpu_->setVisible(pops && drawsLayersOnGpu());
}

void BrushWaveformView::syncChildren()
{
    // A hidden item's update still makes the window draw a frame: on the painted path that was a
    // second frame per step, before the painted picture's own.
    mesh_->setSize(size());
    mesh_->setVisible(drawsLayersOnGpu());
    if (drawsLayersOnGpu())
        mesh_->update();
    scene_->setSize(size());
    scene_->setVisible(drawsSceneOnGpu());
    if (drawsSceneOnGpu())
        scene_->update();
    for (QQuickItem* child : {static_cast<QQuickItem*>(leafPops_), static_cast<QQuickItem*>(leafPopsGpu_),
                              static_cast<QQuickItem*>(chrome_), static_cast<QQuickItem*>(gesture_)}) {
        child->setSize(size());
    }
    showLeafPops();
    chrome_->sync();
    startHandle_->sync();
    endHandle_->sync();
    overlay_->sync();
}

} // namespace sorv
