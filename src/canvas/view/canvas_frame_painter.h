#pragma once

// The painted canvas's frames, painted off the window's frame path: each frame is started from
// the owner's thread with a copy of the canvas's state and of every simulation it points to, its
// leaf-pop bookkeeping done there and then (MainStripFrame::prepare, on the owner's engine), and
// painted on a thread of its own (strips on the pool) into the back picture, from the copies
// only. The front picture, the newest finished one, is what the window shows; a finished frame
// becomes the front when the owner adopts it. So the window's other items keep their rate while
// a long frame paints, the owner steps its simulations whenever it likes, and the canvas shows a
// new picture as each one is done.
//
// Threads: every member on the owner's thread (the GUI thread, which owns the simulations), and
// picture() and pictureOpaque() also on the render thread while the owner's thread waits (the
// scene graph's sync). `finished` runs on the painting thread as a frame is done; it may only
// hand the news to the owner's thread (a queued call), which then adopts it. The painting thread touches nothing the
// owner can reach: the copies, the back picture and the calm layer cache are its own while a
// frame is in flight.

#include "canvas/painters/brush_waveform_state.h"
#include "canvas/view/frame_worker.h"

#include <QColor>
#include <QImage>

#include <cstdint>
#include <functional>
#include <memory>

class QThreadPool;

namespace sorv {

class CalmLayerCache;
class MainStripFrame;
class SimulationCopies;

class CanvasFramePainter {
public:
    // `pool` paints the strips (give it the global pool; see strip_paint.h).
    CanvasFramePainter(QThreadPool& pool, std::function<void()> finished);
    // Waits for the frame in flight.
    ~CanvasFramePainter();
    CanvasFramePainter(const CanvasFramePainter&) = delete;
    CanvasFramePainter& operator=(const CanvasFramePainter&) = delete;

    // Starts a frame of `state` at `now`, `pixels` device pixels at `dpr`, painted over `under`,
    // after finishing the one in flight (if any). Does nothing for an empty size. The state's
    // simulations are copied here; the leaf-pop engine's frame bookkeeping is written here, on
    // the engine itself.
    void start(const BrushWaveformState& state, double now, QSize pixels, qreal dpr,
               const QColor& under = Qt::transparent);
    // Waits for the frame in flight, if any, and makes it the picture.
    void finish();
    // Makes the frame in flight the picture if it is done; never waits. True when the picture
    // changed.
    bool adopt();
    // A frame was started and is not yet the picture.
    bool painting() const { return worker_.busy(); }

    // The newest finished frame (null before the first, or after dropPicture()), its date, and a
    // number that changes with every new picture.
    const QImage& picture() const { return front_; }
    double pictureDate() const { return frontDate_; }
    std::uint64_t pictureSerial() const { return serial_; }
    // The picture was painted over an opaque colour: it has no transparent pixel.
    bool pictureOpaque() const { return frontOpaque_; }
    // Forgets the picture (the frame in flight, if any, still becomes the next one).
    void dropPicture();

    // Milliseconds the last finished frame took, from start() to done, and how many frames
    // were finished since construction.
    double lastFrameMs() const { return worker_.lastJobMs(); }
    std::uint64_t framesPainted() const { return framesPainted_; }

private:
    void takeFinished();

    QThreadPool& pool_;

    // The frame being painted. Written by start() while no frame is in flight; the worker's
    // while one is.
    BrushWaveformState state_;
    double date_ = 0.0;
    std::unique_ptr<MainStripFrame> frame_;
    std::unique_ptr<SimulationCopies> copies_;
    std::unique_ptr<CalmLayerCache> calmCache_;
    QImage back_;
    QColor under_;

    // The owner's only.
    QImage front_;
    double frontDate_ = 0.0;
    bool frontOpaque_ = false;
    std::uint64_t serial_ = 0;
    std::uint64_t framesPainted_ = 0;

    // Last, so that it stops before the rest goes.
    FrameWorker worker_;
};

} // namespace sorv
