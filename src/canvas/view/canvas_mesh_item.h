#pragma once

// The row styles' layers drawn by the GPU: a child of BrushWaveformView that, at every step of
// the view's main timeline, has the layers' shapes worked out into triangles off the frame path
// (LayerMeshes on a thread of its own, the parts on the global pool's threads, still layers
// kept) and hands them to the scene graph once done, between the passes behind the layers
// (stars, meadow) and those in front (grain, meadow, ships). Each side's still part is a texture
// uploaded again only when its picture changes (RowsStillPicture; into the same texture while
// the size stays, PictureNode), its moving part triangles worked out with the layers. The meshes antialias their own edges, so the item draws straight into the
// window. Only the view shows or hides it and starts its frames.
//
// Threads: startFrame, finishFrame and the constructor on the GUI thread; updatePaintNode on the
// render thread while the GUI thread waits. A frame copies the state and its simulations when it
// starts (the leaf-pop bookkeeping is done then, on the GUI thread) and is cut from the copies
// on the worker's thread. The render thread reads the triangles only once the GUI thread has
// them back (ready_); a frame that is done waits for the render thread to show it before the
// next one starts, unless the next one must be cut at once (then the nodes are renewed whole).

#include "canvas/painters/brush_waveform_state.h"
#include "canvas/painters/canvas_mesh.h"
#include "canvas/painters/canvas_render.h"
#include "canvas/painters/layer_meshes.h"
#include "canvas/painters/rows_still_picture.h"
#include "canvas/view/frame_worker.h"
#include "canvas/view/simulation_copies.h"

#include <QQuickItem>

#include <atomic>

namespace sorv {

class BrushWaveformView;

class CanvasMeshItem final : public QQuickItem {
    Q_OBJECT
public:
    explicit CanvasMeshItem(BrushWaveformView* view);

    // Starts the triangles of `state` at `now` for `dpr` device pixels to a unit. A frame still
    // being cut, or done and not yet shown, makes this one wait its turn (it starts as soon as
    // that one is shown, from the view's newest state) unless `wait`; with `wait` (or before the
    // first frame, or at a new device pixel ratio) it is cut before this returns.
    void startFrame(const BrushWaveformState& state, double now, qreal dpr, bool wait);
    // Waits for the frame in flight, if any, and has it shown.
    void finishFrame();

    // Triangles in the last mesh shown (benchmarks).
    std::size_t lastTriangleCount() const { return triangles_; }

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

private:
    // A frame is done (queued from the worker's thread).
    void frameDone();
    // The frame taken back from the worker is the one to show.
    void frameReady();
    // The frame that waited its turn.
    void startWaiting();
    // Puts `pass`'s picture in `holder` as a texture when it `changed` (or the node is missing).
    void showStill(QSGNode& holder, const RowsStillPicture& pass, bool changed);

    BrushWaveformView* view_;

    // The frame: written by startFrame while no frame is in flight, the worker's while one is,
    // read by the render thread once it is ready.
    BrushWaveformState state_;
    RowsFrame rows_;
    SimulationCopies copies_;
    LayerMeshes meshes_;
    CanvasMesh movingBehind_, movingFront_;
    double dpr_ = 0.0;

    // GUI thread; read by the render thread during the sync.
    bool ready_ = false; // a frame is done and not yet shown
    bool waiting_ = false; // a frame waits for the one in flight (or ready) to be shown
    bool anyBuilt_ = false;
    // A frame was overwritten before it was shown: the next one goes to the nodes whole.
    bool renewNodes_ = true;

    // Render thread: each side's still picture.
    RowsStillPicture behind_{RowsSide::behind}, front_{RowsSide::inFront};
    std::atomic<std::size_t> triangles_{0};

    // Last, so that it stops before the rest goes.
    FrameWorker worker_;
};

} // namespace sorv
