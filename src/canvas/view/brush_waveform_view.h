#pragma once

// The vibe canvas as a Qt Quick item. Its main pass runs under a 1/24 s timeline: at each step
// the canvas's painted frame is started from that step's state and painted off the frame path
// (CanvasFramePainter: on a thread of its own, in strips on the global pool's threads), and the
// item shows the newest finished picture as a texture. Where the window's scene graph runs on a
// GPU, the row styles' layers are drawn as triangles by its mesh item instead (the back-most
// child, with the passes behind and in front of them) and the scene styles whole by its scene
// item (next to the mesh item), while nothing is painted and the item shows no picture. It
// stacks, front to back, the leaf-pop layer (display rate, only while pops live or a take
// records; additive triangles where the layers are drawn on the GPU, a painted layer
// otherwise), the loop region and handle bars, the two loop grips, the gesture item, and the
// gem overlay (a small item that follows the cursor). It copies its state from `source` on
// every frame of the main timeline (right after frameTick) and when the source is set; the
// owner listens to its signals. The view steps no simulation.
//
// One clock steps everything on the canvas that moves by itself, every 1/24 s: the main
// timeline's frames and the gem's come at the same steps, so the window draws at most one frame
// per step for the canvas (a GPU the processor emulates redraws the whole window for any
// change). The clock sleeps while neither moves. The main timeline sleeps after a step at which
// the source is not moving (BrushWaveformSource::moving), and wakes when the source emits
// framesWanted(), a new state is set, or the size, the window or the visibility changes; the
// gem moves while it turns (Reduce Motion off) or its springs settle. The clock runs on a
// DelayScheduler (the view's own precise timers unless one is given).
//
// Until the first frame of a window is painted, the item shows nothing (the vibe's background
// behind it). A frame whose picture would be wrong to show late (the first one, the first after
// setState(), a new size, or the painted path taking over from the GPU) is painted while the
// main timeline's step waits; every other frame is shown when it is done, the picture before it
// staying up until then. A step that comes while a frame still paints starts none: when that
// frame is done, the next one starts from the newest step's state. So a long sketch paints as
// many pictures a second as the processor allows, up to the timeline's 24, and no step waits.
// A frame done before the clock's next step is shown at that step, with the gem and whatever
// else follows the step (one window frame, not two); a frame done while the clock sleeps, or
// after a later step came, is shown when it is done.
//
// Threads: GUI thread, except updatePaintNode(), which the scene graph calls on its render
// thread while the GUI thread waits. A painted frame copies the simulations its state points to
// when it starts (on the GUI thread) and paints from the copies; the leaf-pop engine's frame
// bookkeeping is written then too. So the owner may step or change them whenever it likes on
// the GUI thread. What the render thread learns of the window's graphics reaches the GUI thread
// as a queued call.

#include "canvas/painters/brush_waveform_state.h"
#include "canvas/painters/canvas_gesture.h"
#include "canvas/view/canvas_path.h"
#include "platform/scheduler/delay_scheduler.h"

#include <QPointer>
#include <QQuickItem>
#include <QSGRendererInterface>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace sorv {

class CanvasGestureItem;
class CanvasChromeItem;
class LeafPopItem;
class LeafPopGeometryItem;
class CursorOverlayItem;
class LoopMarkerHandle;
class CanvasMeshItem;
class CanvasSceneItem;
class CanvasFramePainter;

class BrushWaveformView : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(bool zoomInteracting READ zoomInteracting WRITE setZoomInteracting NOTIFY zoomInteractingChanged)
    // A QObject implementing BrushWaveformSource; any other object counts as none. Without a
    // source the view keeps the last state it had. A QObject: the canvas can't name a screen's class.
    Q_PROPERTY(QObject* source READ source WRITE setSource NOTIFY sourceChanged)
    // The plain colour behind the canvas, where there is one (the screen's background). The
    // painted picture is painted over it, and drawn without blending when it is opaque; the
    // window then fills the canvas's pixels once. Transparent by default: the picture is
    // blended over whatever lies behind.
    Q_PROPERTY(QColor backdrop READ backdrop WRITE setBackdrop NOTIFY backdropChanged)
    // The item shows a painted picture over an opaque backdrop: it covers its whole frame and
    // nothing under it shows. The owner need not draw what lies under it then (on a GPU the
    // processor emulates, every pixel drawn under it costs at every frame).
    Q_PROPERTY(bool opaqueCover READ opaqueCover NOTIFY opaqueCoverChanged)

public:
    explicit BrushWaveformView(QQuickItem* parent = nullptr);
    ~BrushWaveformView() override;

    QObject* source() const { return source_; }
    void setSource(QObject* source);
    QColor backdrop() const { return backdrop_; }
    void setBackdrop(const QColor& colour);
    bool opaqueCover() const { return opaqueCover_; }

    // Takes a state directly (tools and tests without a source); the next frame with a source
    // replaces it. The size comes from the item's own geometry.
    void setState(BrushWaveformState state);
    const BrushWaveformState& state() const { return state_; }

    bool zoomInteracting() const { return state_.zoomInteracting; }
    void setZoomInteracting(bool on);

    // Seconds since the reference date; tests replace it to drive the timelines.
    void setClock(std::function<double()> clock);
    // What times the timelines' steps; tests give a virtual one. Must outlive the view.
    void setScheduler(DelayScheduler& scheduler);
    DelayScheduler& scheduler() const { return *scheduler_; }
    // True while the main timeline has a step to come.
    bool timelineRunning() const { return mainAwake_ && step_.has_value(); }
    // Starts the main timeline when it sleeps (at the clock's step to come, or a step's length
    // from now).
    Q_INVOKABLE void wakeTimeline();
    // Starts the clock when it sleeps (the gem's overlay calls it while the gem moves).
    void wakeClock();
    double now() const { return clock_(); }
    // The date of the main timeline's current frame.
    double frameDate() const { return frameDate_; }

    // One step of the main timeline: the tick, then a fresh copy of the source's state (the
    // timer calls it; tests may too).
    void mainFrame();
    // Starts the mesh item's triangles of the current state where the GPU draws the layers (the
    // mesh item calls it too, when a frame that waited its turn may start).
    void startMeshFrame();

    // The left edge of the canvas in window coordinates.
    double leftEdgeInWindow() const;

    CanvasGestureItem* gestureItem() const { return gesture_; }
    LoopMarkerHandle* startHandle() const { return startHandle_; }
    LoopMarkerHandle* endHandle() const { return endHandle_; }
    CursorOverlayItem* overlayItem() const { return overlay_; }
    CanvasChromeItem* chromeItem() const { return chrome_; }
    LeafPopItem* leafPopItem() const { return leafPops_; }
    LeafPopGeometryItem* leafPopGeometryItem() const { return leafPopsGpu_; }

    // The painted frames: the one shown (the newest finished) and the one in flight.
    const CanvasFramePainter& frames() const { return *frames_; }
    // Waits for the frame in flight, if any, and for the newest step's frame where it was still
    // to start, and shows it (tools and tests that grab the window at once).
    void finishPicture();
    // The date of the picture the scene graph was last handed (the render thread writes it).
    double shownPictureDate() const { return shownDate_.load(); }

    // Where the event log's lines go ("canvas.path": which path draws the canvas, logged again
    // when a new window or style changes what the line says); perfLog unless replaced.
    void setEventLog(std::function<void(std::string_view event, std::string_view detail)> log);
    // True when the row styles' layers are drawn as triangles by the GPU: the window's scene
    // graph runs on a GPU API, on a real GPU, or on one emulated by the processor (such as Mesa's
    // llvmpipe) where the style pays there or GpuUse says evenEmulated (drawsStyleOnGpu); false
    // when they are painted. Known once the scene graph has drawn the item; until then the
    // canvas is painted.
    bool drawsLayersOnGpu() const;
    using GpuUse = CanvasGpuUse;
    void setGpuUse(GpuUse use);
    CanvasMeshItem* meshItem() const { return mesh_; }
    // True when a scene style (drive, strata, wall, waterfall) is drawn by the GPU, on the same
    // terms as the row styles' layers.
    bool drawsSceneOnGpu() const;
    CanvasSceneItem* sceneItem() const { return scene_; }
    // Painted pictures the window has shown, and textures made for them (tests: a new picture of
    // the same size goes into the texture shown where the window draws with OpenGL); any thread.
    std::uint64_t picturesShown() const { return picturesShown_; }
    std::uint64_t pictureTexturesMade() const { return pictureTextures_; }

signals:
    void backdropChanged();
    void opaqueCoverChanged();
    void zoomInteractingChanged();
    void sourceChanged();
    void frameTick(double date);
    void tapped(double fx, double fy);
    void scrubStarted(double fx, double fy);
    void scrubChanged(double fx, double fy);
    void scrubEnded();
    void loopStartDragged(double frac);
    void loopEndDragged(double frac);

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void snapshotSource();
    // After state_ was replaced: the item's own size and scale, and the children follow.
    void adoptState(bool zoomWasInteracting);
    void syncChildren();
    // Shows the leaf pops' layer for this path, the painted one only while a pop is alive.
    void showLeafPops();
    // The window's graphics as the render thread reported them; the path follows.
    void choosePath(CanvasGraphics graphics);
    // gpu_ for the current style, logged where the line changes.
    void followPath();
    // Starts the painted frame of the current state, and waits for it where showing it late
    // would show the wrong picture.
    void paintFrame();
    // Makes a finished frame the picture and has it shown (queued from the painting thread).
    void adoptFrame();
    // The picture changed (or went): the window draws the item again, and opaqueCover follows.
    void showPicture();

    QPointer<QObject> source_;
    BrushWaveformState state_;
    std::function<double()> clock_;
    // The clock's step to come and its scheduler.
    std::unique_ptr<TimerScheduler> ownScheduler_;
    DelayScheduler* scheduler_ = nullptr;
    std::optional<DelayScheduler::Id> step_;
    // The main timeline steps with the clock.
    bool mainAwake_ = false;
    bool inMainFrame_ = false;
    void scheduleStep(std::chrono::nanoseconds delay);
    // One step of the clock: the main frame while the main timeline is awake, then the gem's.
    void clockStep();
    // The clock's next step a step's length after `began` (on the view's clock), while the main
    // timeline or the gem moves; none otherwise.
    void nextStep(double began);
    void stopTimeline();
    // A step keeps the timeline running: in a window, visible, and the source moving (or none).
    bool keepsRunning() const;
    double frameDate_ = 0.0;
    bool hasFrame_ = false;

    std::unique_ptr<CanvasFramePainter> frames_;
    // The next frame must be painted before the step returns (see the head of the file).
    bool waitForFrame_ = true;
    // A step came while a frame painted: its frame starts when that one is done.
    bool framePending_ = false;
    // The state was replaced or changed since the last frame started, and that frame's date.
    bool stateChanged_ = true;
    QColor backdrop_ = Qt::transparent;
    bool opaqueCover_ = false;
    double startedDate_ = -1.0;
    // The render thread's: the picture its node shows.
    std::uint64_t shownSerial_ = 0;
    std::atomic<double> shownDate_{0.0};
    std::atomic<std::uint64_t> picturesShown_{0}, pictureTextures_{0};

    std::function<void(std::string_view, std::string_view)> log_;
    bool gpu_ = false; // the current style is drawn on the GPU
    bool graphicsKnown_ = false;
    GpuUse gpuUse_ = GpuUse::realOnly;
    CanvasGraphics graphics_;
    WaveformStyle pathStyle_ = WaveformStyle::watercolor; // the style gpu_ was chosen for
    std::string pathLine_; // the last "canvas.path" detail logged
    std::atomic<bool> apiSeen_{false}; // set on the render thread

    CanvasMeshItem* mesh_ = nullptr;
    CanvasSceneItem* scene_ = nullptr;
    LeafPopItem* leafPops_ = nullptr;
    LeafPopGeometryItem* leafPopsGpu_ = nullptr;
    CanvasChromeItem* chrome_ = nullptr;
    CanvasGestureItem* gesture_ = nullptr;
    LoopMarkerHandle* startHandle_ = nullptr;
    LoopMarkerHandle* endHandle_ = nullptr;
    CursorOverlayItem* overlay_ = nullptr;
};

} // namespace sorv
