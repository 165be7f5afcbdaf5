#pragma once

// The vibe canvas as a Qt Quick item. It paints the main pass itself under a 1/24 s timeline (in
// strips on the global pool's threads, see strip_paint.h); where the window's scene graph runs on
// a GPU, the row styles' layers are drawn as triangles by its mesh item instead (the back-most
// child, with the passes behind and in front of them) and the scene styles whole by its scene
// item (next to the mesh item), while the item paints nothing and its picture is hidden. It stacks, front to back, the
// leaf-pop layer (display rate, only while pops live or a take records; additive triangles where
// the layers are drawn on the GPU, a painted layer otherwise), the loop region and
// handle bars, the two loop grips, the gesture item, and the gem overlay (1/60 s, a small item
// that follows the cursor). It copies its state from `source` on every frame of the main
// timeline (right after frameTick) and when the source is set; the owner listens to its
// signals. The view steps no simulation.
//
// Threads: GUI thread, except paint() and updatePaintNode(), which the scene graph calls on its
// render thread while the GUI thread waits; paint() fans the strips out on the global pool and
// waits for them. What the render thread learns of the window's graphics reaches the GUI thread
// as a queued call.

#include "canvas/brush_waveform_state.h"
#include "canvas/canvas_gesture.h"
#include "canvas/canvas_path.h"

#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QSGRendererInterface>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace sorv {

class CanvasGestureItem;
class CanvasChromeItem;
class LeafPopItem;
class LeafPopGeometryItem;
class CursorOverlayItem;
class LoopMarkerHandle;
class CalmLayerCache;
class CanvasMeshItem;
class CanvasSceneItem;

class BrushWaveformView : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(bool zoomInteracting READ zoomInteracting WRITE setZoomInteracting NOTIFY zoomInteractingChanged)
    // A QObject implementing BrushWaveformSource; any other object counts as none. Without a
    // source the view keeps the last state it had.
    Q_PROPERTY(QObject* source READ source WRITE setSource NOTIFY sourceChanged)

public:
    explicit BrushWaveformView(QQuickItem* parent = nullptr);
    ~BrushWaveformView() override;

    QObject* source() const { return m_source; }
    void setSource(QObject* source);

    // Takes a state directly (tools and tests without a source); the next frame with a source
    // replaces it. The size comes from the item's own geometry.
    void setState(BrushWaveformState state);
    const BrushWaveformState& state() const { return m_state; }

    bool zoomInteracting() const { return m_state.zoomInteracting; }
    void setZoomInteracting(bool on);

    // Seconds since the reference date; tests replace it to drive the timelines.
    void setClock(std::function<double()> clock);
    double now() const { return m_clock(); }
    // The date of the main timeline's current frame.
    double frameDate() const { return m_frameDate; }

    // One step of the main timeline: the tick, then a fresh copy of the source's state (the
    // timer calls it; tests may too).
    void mainFrame();

    // The left edge of the canvas in window coordinates.
    double leftEdgeInWindow() const;

    CanvasGestureItem* gestureItem() const { return m_gesture; }
    LoopMarkerHandle* startHandle() const { return m_startHandle; }
    LoopMarkerHandle* endHandle() const { return m_endHandle; }
    CursorOverlayItem* overlayItem() const { return m_overlay; }
    CanvasChromeItem* chromeItem() const { return m_chrome; }
    LeafPopItem* leafPopItem() const { return m_leafPops; }
    LeafPopGeometryItem* leafPopGeometryItem() const { return m_leafPopsGpu; }

    void paint(QPainter* painter) override;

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
    CanvasMeshItem* meshItem() const { return m_mesh; }
    // True when a scene style (drive, strata, wall, waterfall) is drawn by the GPU, on the same
    // terms as the row styles' layers.
    bool drawsSceneOnGpu() const;
    CanvasSceneItem* sceneItem() const { return m_scene; }

signals:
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
    // After m_state was replaced: the item's own size and scale, and the children follow.
    void adoptState(bool zoomWasInteracting);
    void syncChildren();
    // The window's graphics as the render thread reported them; the path follows.
    void choosePath(CanvasGraphics graphics);
    // m_gpu for the current style, logged where the line changes.
    void followPath();
    // update() unless a GPU item draws everything and the item's own picture is already hidden.
    void updatePicture();

    QPointer<QObject> m_source;
    BrushWaveformState m_state;
    std::function<double()> m_clock;
    QTimer m_mainTimer;
    double m_frameDate = 0.0;
    bool m_hasFrame = false;

    // Touched by paint() only (the render thread, while the GUI thread waits).
    QImage m_frameImage;
    std::unique_ptr<CalmLayerCache> m_calmCache;

    std::function<void(std::string_view, std::string_view)> m_log;
    bool m_gpu = false; // the current style is drawn on the GPU
    bool m_graphicsKnown = false;
    GpuUse m_gpuUse = GpuUse::realOnly;
    CanvasGraphics m_graphics;
    WaveformStyle m_pathStyle = WaveformStyle::watercolor; // the style m_gpu was chosen for
    std::string m_pathLine; // the last "canvas.path" detail logged
    std::atomic<bool> m_apiSeen{false}; // set on the render thread
    // Set by updatePaintNode() while the item's own picture is hidden (the GPU draws it all).
    std::atomic<bool> m_pictureHidden{false};

    CanvasMeshItem* m_mesh = nullptr;
    CanvasSceneItem* m_scene = nullptr;
    LeafPopItem* m_leafPops = nullptr;
    LeafPopGeometryItem* m_leafPopsGpu = nullptr;
    CanvasChromeItem* m_chrome = nullptr;
    CanvasGestureItem* m_gesture = nullptr;
    LoopMarkerHandle* m_startHandle = nullptr;
    LoopMarkerHandle* m_endHandle = nullptr;
    CursorOverlayItem* m_overlay = nullptr;
};

} // namespace sorv
