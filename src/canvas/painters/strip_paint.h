#pragma once

// The painted canvas on several cores: a frame's layer shapes are worked out once, each layer on
// a thread of the pool (the live watercolor take on the calling thread, which also keeps the
// leaf-pop engine's bookkeeping), worked out into device outlines once, then horizontal strips of
// the image are painted at once on the pool's threads, each filling only the outlines that reach
// its rows. The scene styles (drive,
// strata, wall, waterfall) paint whole, in one task.
// Call from one thread at a time per target and cache. Give it the global pool: Qt's raster
// engine hands every large fill made outside that pool's threads to the pool and waits, which
// costs far more than the fill (measured: a watercolor frame of scene M took 154 ms on a pool of
// its own against 27 ms on the global one). A thread of the pool itself paints every strip
// alone, in order. A frame waits behind long work queued on the pool, as any paint there does.

#include "canvas/painters/brush_waveform_state.h"
#include "canvas/painters/layer_painter.h"

#include <QColor>
#include <QImage>

#include <functional>
#include <memory>
#include <span>
#include <vector>

class QPainter;
class QThreadPool;

namespace sorv {

class CalmLayerCache;
class LeafJuice;
class ShapeSink;
struct RowsFrame;

// Runs task(0 … count − 1) on the pool and `here` on the calling thread, and waits for all.
// The workers (at most one per pool thread) take the next task as they finish one. A pool
// thread runs everything itself, in order: waiting on its own pool could starve it.
void runOnPool(
    QThreadPool& pool, int count, const std::function<void(int)>& task, const std::function<void()>& here = [] {});

// One part of one draw item's shapes, and the sink it goes to.
struct LayerPiece {
    std::size_t item = 0; // in rows.items
    ShapePart part;
    ShapeSink* sink = nullptr;
    const GrassTables* grass = nullptr; // the layer's, when the caller keeps them
};
// How many parts (ShapePart) to cut each layer of `rows` into, so that `threads` threads share
// the frame's shape work evenly: about two pieces to a thread in all, each layer in proportion
// to its work. A calm layer and the live watercolor take with leaf pops stay whole.
void layerPartCounts(const BrushWaveformState& s, const RowsFrame& rows, int threads, std::vector<int>& counts);
// Works the pieces of `rows`' layers out into their sinks at once on the pool's threads, each
// piece on one thread; the live watercolor take's on the calling thread, which also keeps the
// leaf-pop engine's bookkeeping there. Right after each piece, on the same thread, `done(k)` for
// pieces[k] when given.
void layerShapesOnPool(std::span<const LayerPiece> pieces, const BrushWaveformState& s, const RowsFrame& rows,
                       QThreadPool& pool, const std::function<void(std::size_t)>& done = {});

// Paints `paint(painter, top, bottom)` into `target` in horizontal strips of device rows
// [top, bottom) on `pool`, each with its own painter on those rows only. The painter's
// coordinates are those of the whole image (logical units: the image's device pixel ratio is
// applied). The band [busyTop, busyBottom) of device rows, where most of the work lies, is cut
// into more strips than the rest. With `clear`, each strip first fills its rows with `under`.
void paintInRowStrips(QImage& target, QThreadPool& pool, double busyTop, double busyBottom, bool clear,
                      const QColor& under, const std::function<void(QPainter&, double top, double bottom)>& paint);

// One frame of what paintMain draws, in two halves, so that the second can run on another
// thread than the first. `prepare` does everything that writes the leaf-pop engine: its frame
// bookkeeping, and the live watercolor take's leaves, which note their arrival and light tip
// flashes (recorded here, on the calling thread). `paint` works the other layers out and paints
// the frame; it only reads the state's simulations, the leaf-pop engine included.
// Threads: prepare on the thread that owns the leaf-pop engine; paint on any one thread that is
// not a thread of the pool, afterwards. Between the two, and until paint returns, the state
// passed to prepare must stay as it is (the frame keeps pointers into its layers), and nothing
// may step the simulations it points to.
class MainStripFrame {
public:
    MainStripFrame();
    ~MainStripFrame();
    MainStripFrame(const MainStripFrame&) = delete;
    MainStripFrame& operator=(const MainStripFrame&) = delete;

    // `dpr` is the device pixel ratio of the image paint will be given; the pool's size sets how
    // long layers are cut up.
    void prepare(const BrushWaveformState& s, double now, qreal dpr, const QThreadPool& pool);
    // Where paint reads the leaf-pop engine from (a copy of the one prepare wrote, taken after
    // it); the state's own by default.
    void readLeafJuice(LeafJuice* juice);
    // Into `target` (ARGB32 premultiplied, s.width × s.height logical units at the dpr given to
    // prepare), the row styles in strips. With a cache, calm layers that are unchanged since the
    // last frame come from the cache's pictures. With `clear`, the image is filled with `under`
    // (transparent unless given) first; without, the canvas is painted over what it holds.
    void paint(QImage& target, QThreadPool& pool, CalmLayerCache* calmCache, bool clear,
               const QColor& under = Qt::transparent);

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

// Both halves of MainStripFrame on the calling thread.
void paintMainInStrips(QImage& target, const BrushWaveformState& s, double now, QThreadPool& pool,
                       CalmLayerCache* calmCache, bool clear);

} // namespace sorv
