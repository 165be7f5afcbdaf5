#include "canvas/painters/strip_paint.h"

#include "canvas/painters/calm_layer_cache.h"
#include "canvas/painters/canvas_render.h"
#include "canvas/painters/coverage_sink.h"
#include "canvas/painters/grass_table_cache.h"
#include "canvas/painters/leaf_juice.h"
#include "canvas/painters/shape_recorder.h"
#include "platform/threads/thread_handoff.h"

#include <QPainter>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <array>
#include <atomic>
#include <deque>
#include <cmath>
#include <vector>

namespace sorv {

namespace {

// Strips per pool thread in the busy band. More strips even out uneven work, but every strip
// walks the outline of each shape that reaches it, and a calm silhouette or a tall blade reaches
// several. Since leaves and blades are filled by the strips' own sink, a shape cut by a strip
// edge costs little more than its rows: measured at 1920 × 1080 on 8 threads, two strips per
// thread were fastest (watercolor and grass 10–30 % faster than one, three no better).
constexpr int kStripsPerThread = 2;

struct RowRange {
    int top = 0, bottom = 0;
};

std::vector<RowRange> stripRows(int height, int threads, double busyTop, double busyBottom)
{
    std::vector<RowRange> out;
    const int lo = std::isfinite(busyTop) ? std::clamp(int(std::floor(busyTop)), 0, height) : 0;
    const int hi = std::isfinite(busyBottom) ? std::clamp(int(std::ceil(busyBottom)), lo, height) : height;
    if (lo > 0)
        out.push_back({0, lo});
    const int n = std::clamp(threads * kStripsPerThread, 1, std::max(hi - lo, 1));
    for (int k = 0; k < n && hi > lo; ++k) {
        const int a = lo + int((long long)(hi - lo) * k / n), b = lo + int((long long)(hi - lo) * (k + 1) / n);
        if (b > a)
            out.push_back({a, b});
    }
    if (hi < height)
        out.push_back({hi, height});
    return out;
}

void paintStrip(QImage& target, RowRange rows, bool clear, const QColor& under,
                const std::function<void(QPainter&, double top, double bottom)>& paint)
{
    // The strip's rows as an image of their own: the painter can't touch any other row.
    QImage strip(target.bits() + std::ptrdiff_t(rows.top) * target.bytesPerLine(), target.width(),
                 rows.bottom - rows.top, target.bytesPerLine(), target.format());
    const qreal dpr = target.devicePixelRatio();
    strip.setDevicePixelRatio(dpr);
    if (clear)
        strip.fill(under);
    QPainter p(&strip);
    p.translate(0.0, -double(rows.top) / dpr);
    paint(p, rows.top, rows.bottom);
}

// At most this many parts to one layer: each part walks the layer's set-up once.
constexpr int kMaxParts = 16;
// About this many pieces of work to each pool thread, so that a thread that finishes early
// takes another while a slow one works on.
constexpr double kPiecesPerThread = 2.0;

// How much work a layer's shapes are, in leaves or blades worked out (relative only).
double shapeWork(const BrushWaveformState& s, const DrawItem& item)
{
    const WaveformLayer& layer = *item.layer;
    const double zoom = std::max(s.zoomX, 1.0);
    switch (s.style) {
    case WaveformStyle::watercolor:
        // A committed layer works out only the leaves that can reach the view.
        return double(watercolorSlotCount(layer, std::max(s.triangleStride, 1))) / (item.live ? 1.0 : zoom);
    case WaveformStyle::grass:
        // Every blade is looked at; a blade out of the view costs a part of a drawn one.
        return double(layer.strokes.size()) * (0.3 + 0.7 / zoom);
    default:
        return 1.0;
    }
}

} // namespace

void layerPartCounts(const BrushWaveformState& s, const RowsFrame& rows, int threads, std::vector<int>& counts)
{
    const std::size_t items = rows.items.size();
    counts.assign(items, 1);
    if (s.style == WaveformStyle::calm)
        return;
    double total = 0.0;
    for (const DrawItem& item : rows.items)
        total += shapeWork(s, item);
    if (!(total > 0.0))
        return;
    for (std::size_t i = 0; i < items; ++i) {
        if (rows.items[i].live && rows.frame.leafJuice)
            continue; // its pops are noted in order by one thread
        const double share = shapeWork(s, rows.items[i]) / total;
        counts[i] = std::clamp(int(std::ceil(kPiecesPerThread * std::max(threads, 1) * share)), 1, kMaxParts);
    }
}

void runOnPool(QThreadPool& pool, int count, const std::function<void(int)>& task, const std::function<void()>& here)
{
    if (pool.contains(QThread::currentThread())) {
        for (int k = 0; k < count; ++k)
            task(k);
        here();
        return;
    }
    std::atomic<int> next{0};
    QSemaphore done;
    const int workers = std::clamp(pool.maxThreadCount(), 1, std::max(count, 1));
    for (int w = 0; w < workers && count > 0; ++w) {
        pool.start(handedOver([&next, count, &task, &done] {
            for (int k = next++; k < count; k = next++)
                task(k);
            handoffRelease(&done);
            done.release();
        }));
    }
    here();
    done.acquire(count > 0 ? workers : 0);
    handoffAcquire(&done);
}

void layerShapesOnPool(std::span<const LayerPiece> pieces, const BrushWaveformState& s, const RowsFrame& rows,
                       QThreadPool& pool, const std::function<void(std::size_t)>& done)
{
    // The live watercolor take is done here: its leaves note their arrival and light tip
    // flashes in the leaf-pop engine, which the other layers only read where the take's
    // bookkeeping never writes (the ripples).
    std::vector<std::size_t> elsewhere, here;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        if (pieces[k].item >= rows.items.size() || !pieces[k].sink)
            continue;
        (rows.items[pieces[k].item].live && rows.frame.leafJuice ? here : elsewhere).push_back(k);
    }
    const auto work = [&](std::size_t k) {
        const LayerPiece& piece = pieces[k];
        layerShapes(*piece.sink, s, rows.items[piece.item], rows.frame, piece.part, piece.grass);
        if (done)
            done(k);
    };
    runOnPool(
        pool, int(elsewhere.size()), [&](int k) { work(elsewhere[std::size_t(k)]); },
        [&] {
            for (const std::size_t k : here)
                work(k);
        });
}

void paintInRowStrips(QImage& target, QThreadPool& pool, double busyTop, double busyBottom, bool clear,
                      const QColor& under, const std::function<void(QPainter&, double top, double bottom)>& paint)
{
    if (target.isNull())
        return;
    // Each strip writes through bits(): the image is made its own here, once, not on every
    // strip's thread at once (a picture handed on elsewhere may still share its pixels).
    target.bits();
    const std::vector<RowRange> strips = stripRows(target.height(), pool.maxThreadCount(), busyTop, busyBottom);
    // The calling thread is no pool thread (unless it runs everything): Qt would hand its fills
    // to the global pool, so it only waits.
    const auto one = [&](int k) { paintStrip(target, strips[std::size_t(k)], clear, under, paint); };
    runOnPool(pool, int(strips.size()), one, [] {});
}

struct MainStripFrame::Parts {
    const BrushWaveformState* s = nullptr;
    double now = 0.0;
    qreal dpr = 1.0;
    SceneShapes scene = nullptr;
    RowsFrame rows;
    QTransform toDevice;
    // Each layer's shapes recorded, a long one in parts; the parts in paint order, and where
    // each layer's first one is.
    std::vector<std::size_t> firstOf;
    std::vector<LayerPiece> pieces;
    std::vector<ShapeRecorder> shapes;
    // Each list's outlines, worked out once for all the strips (kept from frame to frame for
    // their memory).
    std::vector<CoverageOutlines> outlines;
    // The pieces prepare() recorded (the live take's, which write the leaf-pop engine).
    std::vector<bool> recorded;
    // Each grass layer's tables, kept from frame to frame: worked out again only when a layer
    // changes, not by every piece of every frame.
    GrassTableCache grass;
};

MainStripFrame::MainStripFrame() : parts_(std::make_unique<Parts>())
{}
MainStripFrame::~MainStripFrame() = default;

void MainStripFrame::prepare(const BrushWaveformState& s, double now, qreal dpr, const QThreadPool& pool)
{
    Parts& f = *parts_;
    f.s = &s;
    f.now = now;
    f.dpr = dpr;
    f.pieces.clear();
    f.recorded.clear();
    const double waveStart =
        s.leafJuice ? s.leafJuice->prepareFrame(s.layers, s.liveLayer ? &*s.liveLayer : nullptr, now) : 0.0;
    f.scene = sceneShapes(s.style);
    if (f.scene)
        return;
    f.rows = prepareRows(s, now, waveStart);
    f.toDevice = cameraTransform(f.rows.camera) * QTransform::fromScale(dpr, dpr);

    std::vector<int> parts;
    layerPartCounts(s, f.rows, pool.maxThreadCount(), parts);
    f.firstOf.assign(f.rows.items.size(), 0);
    for (std::size_t i = 0; i < f.rows.items.size(); ++i) {
        f.firstOf[i] = f.pieces.size();
        for (int p = 0; p < parts[i]; ++p)
            f.pieces.push_back({i, {p, parts[i]}, nullptr});
    }
    // The recorders of the last frame are emptied, not made anew: they keep their memory, so a
    // frame records into lists already long enough.
    f.shapes.resize(f.pieces.size());
    for (ShapeRecorder& r : f.shapes)
        r.reset(f.toDevice);
    f.recorded.assign(f.pieces.size(), false);
    for (std::size_t k = 0; k < f.pieces.size(); ++k) {
        LayerPiece& piece = f.pieces[k];
        piece.sink = &f.shapes[k];
        // The live watercolor take's leaves note their arrival and light flashes in the
        // leaf-pop engine: they are worked out here, on the engine's thread, in slot order.
        if (f.rows.items[piece.item].live && f.rows.frame.leafJuice) {
            layerShapes(*piece.sink, s, f.rows.items[piece.item], f.rows.frame, piece.part, piece.grass);
            f.recorded[k] = true;
        }
    }
}

void MainStripFrame::readLeafJuice(LeafJuice* juice)
{
    if (parts_->rows.frame.leafJuice)
        parts_->rows.frame.leafJuice = juice;
}

void MainStripFrame::paint(QImage& target, QThreadPool& pool, CalmLayerCache* calmCache, bool clear,
                           const QColor& under)
{
    Parts& f = *parts_;
    if (target.isNull() || !f.s)
        return;
    const BrushWaveformState& s = *f.s;
    const double now = f.now;
    if (f.scene) {
        // Scenes are painted whole: one task, so Qt's own per-fill threads stay out of it.
        paintInRowStrips(target, pool, 0.0, 0.0, clear, under,
                         [&](QPainter& p, double, double) { paintShapes(p, f.scene, s, now); });
        return;
    }
    const RowsFrame& rows = f.rows;
    const qreal dpr = f.dpr;
    const QTransform& toDevice = f.toDevice;
    f.grass.prepare(s, rows.items, rows.frame);
    std::vector<LayerPiece> rest;
    for (std::size_t k = 0; k < f.pieces.size(); ++k) {
        if (f.recorded[k])
            continue;
        rest.push_back(f.pieces[k]);
        rest.back().grass = f.grass.of(rest.back().item);
    }
    layerShapesOnPool(rest, s, rows, pool);
    const std::vector<ShapeRecorder>& shapes = f.shapes;
    const std::vector<std::size_t>& firstOf = f.firstOf;

    // The layers in paint order, as runs: recorded lists, or with a calm cache the committed
    // layers below and above the live take as two cached pictures.
    struct Run {
        std::vector<std::size_t> shapes; // in f.shapes
        const QImage* picture = nullptr;
    };
    std::vector<Run> runs;
    double busyTop = HUGE_VAL, busyBottom = -HUGE_VAL;
    const auto replayed = [&](std::size_t k) {
        const ShapeRecorder& r = shapes[k];
        if (r.empty())
            return;
        if (runs.empty() || runs.back().picture)
            runs.emplace_back();
        runs.back().shapes.push_back(k);
        busyTop = std::min(busyTop, r.top());
        busyBottom = std::max(busyBottom, r.bottom());
    };
    if (calmCache && s.style == WaveformStyle::calm) {
        std::array<ShapeRecorder, CalmLayerCache::kRuns> committed{ShapeRecorder(toDevice), ShapeRecorder(toDevice)};
        std::size_t live = rows.items.size();
        for (std::size_t i = 0; i < rows.items.size(); ++i) {
            if (rows.items[i].live)
                live = i;
            else
                shapes[firstOf[i]].replay(committed[i < live ? 0 : 1]);
        }
        for (int c = 0; c < CalmLayerCache::kRuns; ++c) {
            if (c == 1 && live < rows.items.size())
                replayed(firstOf[live]);
            if (!committed[std::size_t(c)].empty())
                runs.push_back({{}, &calmCache->picture(c, committed[std::size_t(c)], target.size(), dpr, pool)});
        }
    } else {
        for (std::size_t k = 0; k < shapes.size(); ++k)
            replayed(k);
    }
    // Every list a strip replays is worked out into outlines once, on the pool.
    std::vector<std::size_t> used;
    for (const Run& run : runs)
        used.insert(used.end(), run.shapes.begin(), run.shapes.end());
    f.outlines.resize(shapes.size());
    runOnPool(pool, int(used.size()), [&](int k) {
        const std::size_t i = used[std::size_t(k)];
        CoverageSink into(toDevice, f.outlines[i]);
        shapes[i].replay(into);
    });
    const std::vector<CoverageOutlines>& outlines = f.outlines;

    paintInRowStrips(target, pool, busyTop, busyBottom, clear, under, [&](QPainter& p, double top, double bottom) {
        paintRowsAround(p, s, rows.camera, [&](QPainter& lp) {
            lp.setPen(Qt::NoPen);
            // Each pool thread keeps its sink's lists from strip to strip and frame to frame: a
            // long outline's would otherwise grow from nothing in every strip it reaches.
            CoverageSink sink(lp, &CoverageSink::Scratch::ofThisThread());
            // The outlines were worked out through the picture's transform: this strip's is the
            // same moved up by its first row.
            const QTransform strip = lp.deviceTransform();
            const bool sameTransform = sink.fillsItself() && strip.m11() == toDevice.m11() &&
                strip.m12() == toDevice.m12() && strip.m21() == toDevice.m21() && strip.m22() == toDevice.m22() &&
                strip.dx() == toDevice.dx() && std::abs(strip.dy() - (toDevice.dy() - top)) < 1e-9 &&
                top == std::floor(top);
            for (const Run& run : runs) {
                for (const std::size_t k : run.shapes) {
                    if (sameTransform && outlines[k].complete())
                        sink.fillOutlines(outlines[k], int(top));
                    else
                        shapes[k].replay(sink, top, bottom);
                }
                if (!run.picture)
                    continue;
                lp.save();
                lp.resetTransform();
                const QSizeF logical = QSizeF(run.picture->size()) / dpr;
                lp.drawImage(QRectF(QPointF(0.0, -top / dpr), logical), *run.picture);
                lp.restore();
            }
        });
    });
}

void paintMainInStrips(QImage& target, const BrushWaveformState& s, double now, QThreadPool& pool,
                       CalmLayerCache* calmCache, bool clear)
{
    if (target.isNull())
        return;
    MainStripFrame frame;
    frame.prepare(s, now, target.devicePixelRatio(), pool);
    frame.paint(target, pool, calmCache, clear);
}

} // namespace sorv
