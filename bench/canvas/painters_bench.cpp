// bench_canvas_painters: one main-canvas paint per style of the synthetic scenes at
// 1920 × 1080 (goal: scene M ≤ 16 ms, scene L ≤ 25 ms), the gem overlay (goal ≤ 3 ms) and a full
// leaf-pop pool (goal ≤ 4 ms). The row styles are measured side by side: "painter" on one core,
// "strips" in horizontal strips on every core of the global pool, "strips_one_core" the same
// strips one after another on one thread, and "calm_cached" a calm frame
// with a take recording, its committed layers from the calm layer cache. Prints "name: value ms"
// lines of the mean wall time per paint.

#include "canvas/painters/calm_layer_cache.h"
#include "canvas/painters/canvas_render.h"
#include "canvas/painters/cursor_feel.h"
#include "canvas/painters/leaf_juice.h"
#include "canvas/painters/sequential_paint.h"
#include "canvas/painters/shape_recorder.h"
#include "canvas/painters/strip_paint.h"
#include "canvas/painters/synthetic_scene.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QThreadPool>

#include "support/offscreen_main.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace sorv {
namespace {

// Scenes, images and caches are built ahead of the timed loop, so an iteration holds the paint and
// the little that must change per frame. The row benchmarks take a SceneAt, whose state is worked
// out once, and feed that same state and instant to paintMain, to paintMainInStrips or to the
// shape recording alone, which keeps their timings comparable. The cached calm frames and the gem
// overlay move their clock on in every iteration instead, and the leaf pops are redrawn at one
// fixed moment. The registrations at the end pair these functions with a size, style and zoom.
constexpr double kStart = 820000000.0;
constexpr int kW = 1920, kH = 1080;

// A scene of `size` stepped two seconds on, and its state for `style` at `zoom`.
struct SceneAt {
    // The in-class initialiser of now has run before this body starts, so the scene is stepped to
    // kStart + 2. The stepping must come before state(), which would otherwise describe the scene
    // as it stood at kStart, and both calls need the same style, zoom and cursor fraction.
    SceneAt(SceneSize size, WaveformStyle style, double zoom) : scene(size, kStart)
    {
        scene.runTo(now, 0.4, style, zoom);
        state = scene.state(style, kW, kH, zoom, 0.4);
    }
    // Declared ahead of state and therefore destroyed after it.
    SyntheticScene scene;
    const double now = kStart + 2.0;
    BrushWaveformState state;
};

// Neither the state nor now changes between iterations, so the same frame is painted again and
// again, and the mean doesn't depend on how many iterations the library picks.
void paintScene(benchmark::State& state, SceneSize size, WaveformStyle style, double zoom)
{
    const SceneAt at(size, style, zoom);
    const BrushWaveformState& s = at.state;
    const double now = at.now;
    // Allocated once, so that the cost of getting 1920 × 1080 × 4 bytes, about 8.3 MB, stays out
    // of the timing.
    QImage image(kW, kH, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        runSerialPaint([&] {
            // A new QImage has undefined pixels, and translucent paint would build up over the
            // previous iteration's, so the clear is part of the timed frame.
            image.fill(Qt::transparent);
            // The painter lives only inside the lambda: its destructor ends the painting before
            // the next iteration fills the image again.
            QPainter p(&image);
            paintMain(p, s, now);
        });
    }
    benchmark::DoNotOptimize(image.constBits());
}

// Called straight from the benchmark's thread, not through runSerialPaint, so the strips can
// spread over the pool. The null argument is where calmCached passes its cache: here the calm
// style is painted without one.
void paintStrips(benchmark::State& state, SceneSize size, WaveformStyle style, double zoom)
{
    const SceneAt at(size, style, zoom);
    const BrushWaveformState& s = at.state;
    const double now = at.now;
    QImage image(kW, kH, QImage::Format_ARGB32_Premultiplied);
    QThreadPool& pool = *QThreadPool::globalInstance();
    for (auto _ : state)
        paintMainInStrips(image, s, now, pool, nullptr, true);
    // This is the pool's limit, not a count of the threads that took part. It is set after the
    // loop, outside the timing, to help compare results from different machines.
    state.counters["threads"] = pool.maxThreadCount();
    benchmark::DoNotOptimize(image.constBits());
}

// The strips painted one after another on one pool thread: the strip path's own cost on one core.
void paintStripsOneCore(benchmark::State& state, SceneSize size, WaveformStyle style, double zoom)
{
    const SceneAt at(size, style, zoom);
    const BrushWaveformState& s = at.state;
    const double now = at.now;
    QImage image(kW, kH, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        runSerialPaint([&] { paintMainInStrips(image, s, now, *QThreadPool::globalInstance(), nullptr, true); });
    benchmark::DoNotOptimize(image.constBits());
}

// Only the shapes of the frame worked out and recorded, the serial part of the strips.
void recordShapes(benchmark::State& state, SceneSize size, WaveformStyle style, double zoom)
{
    // No image is needed, because the shapes are recorded and never painted.
    const SceneAt at(size, style, zoom);
    const BrushWaveformState& s = at.state;
    const double now = at.now;
    for (auto _ : state) {
        // Prepared inside the loop, since working out the rows belongs to the serial part being
        // measured.
        const RowsFrame rows = prepareRows(s, now, 0.0);
        // A fresh recorder per iteration: a kept one would go on collecting the shapes of earlier
        // frames. Its memory growth is therefore timed as well.
        ShapeRecorder shapes;
        for (const DrawItem& item : rows.items)
            layerShapes(shapes, s, item, rows.frame);
        // Using the size gives the recording a visible result, so the optimiser can't drop the
        // work.
        benchmark::DoNotOptimize(shapes.size());
    }
}

// A take records over a calm sketch: each frame the live take grows, the committed layers stand.
void calmCached(benchmark::State& state, SceneSize size)
{
    // The scene is stepped only once, before the loop, so its committed layers stay the same while
    // the live take changes.
    SyntheticScene scene(size, kStart);
    // It must be a double: near 820000000 a float can only step by 64 seconds, so adding 1/24
    // would leave it unchanged.
    double now = kStart + 2.0;
    scene.runTo(now, 0.4, WaveformStyle::calm, 1.0);
    QImage image(kW, kH, QImage::Format_ARGB32_Premultiplied);
    // Kept outside the loop so that pictures painted in one frame can serve the next. The library
    // may call this function several times with growing iteration counts, and each call starts
    // with an empty cache.
    CalmLayerCache cache;
    for (auto _ : state) {
        now += 1.0 / 24.0;
        BrushWaveformState s = scene.state(WaveformStyle::calm, kW, kH, 1.0, 0.4);
        // The take starts six seconds before the cursor's place on the tape: on a 120-second tape
        // that is 0.4 × 120 − 6 = 42. Its length is now − kStart, about 2.04 seconds in the first
        // frame and one second more after every 24 frames. Building the state and this layer is
        // inside the timing.
        s.liveLayer = SyntheticScene::makeLayer(0.4 * double(s.totalSamples) / 48000.0 - 6.0, now - kStart, 7, now);
        paintMainInStrips(image, s, now, *QThreadPool::globalInstance(), &cache, true);
    }
    // Tells whether the cache did its work: a count that climbs with the iterations means that
    // layers are being painted anew instead of reused.
    state.counters["cache_paints"] = cache.paints();
    benchmark::DoNotOptimize(image.constBits());
}

void overlay(benchmark::State& state)
{
    SyntheticScene scene(SceneSize::M, kStart);
    BrushWaveformState s = scene.state(WaveformStyle::watercolor, kW, kH, 1, 0.4);
    s.liveLayer = SyntheticScene::makeLayer(40, 5, 3, kStart);
    s.paintCursorLevel = 0.6;
    CursorFeel feel;
    // Only a column 128 pixels wide around the cursor is painted, at full canvas height.
    QImage image(128, kH, QImage::Format_ARGB32_Premultiplied);
    double now = kStart + 1.0; // past the arrival, so the whole gem is drawn
    {
        // One untimed paint at kStart lets feel see the cursor arrive, and the loop then starts a
        // second later with the same feel. The inner scope ends this painter first, as an image
        // can have only one active painter.
        QPainter p(&image);
        paintOverlay(p, s, kStart, feel, s.nextLayerColor(), 0.6, 0.4, 0);
    }
    for (auto _ : state) {
        now += 1.0 / 60.0;
        runSerialPaint([&] {
            image.fill(Qt::transparent);
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing, true);
            // Moves the cursor to x = 64, the middle of the narrow image: a cursor at 768 is
            // shifted by −704.
            p.translate(-(s.xForFrac(0.4) - 64), 0);
            paintOverlay(p, s, now, feel, s.nextLayerColor(), 0.6, 0.4, 0, 0.0);
        });
    }
    benchmark::DoNotOptimize(image.constBits());
}

void leafPopPools(benchmark::State& state)
{
    LeafJuice juice(kStart);
    // The steps of 37 and 13 share no factor with 1880 and 500, so the 200 pops get different x
    // and y values, within 20–1899 and 300–799. For i = 51 the remainders are 7 and 163, which
    // gives (27, 463). All are born at kStart, so they have the same age when drawn.
    for (int i = 0; i < 200; ++i)
        juice.flashAtTip(20 + (i * 37) % 1880, 300 + (i * 13) % 500, 1.0f, 1, 1, kStart, i % 2 == 0, true,
                         Rgba::rgb(0.9, 0.4, 0.6));
    QImage image(kW, kH, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        runSerialPaint([&] {
            image.fill(Qt::transparent);
            QPainter p(&image);
            // The time is fixed, so no iteration ages the pools and each one draws the same load.
            juice.draw(p, 0, 0, 1, 1, kStart + 0.05); // everything alive, nothing retired
        });
    }
    // The counters show what the pools really held, which may differ from the 200 pops asked for.
    state.counters["flashes"] = juice.flashCount;
    state.counters["sparks"] = juice.sparkCount;
}

} // namespace
} // namespace sorv

using sorv::SceneSize;
using sorv::WaveformStyle;
using sorv::leafPopPools;
using sorv::overlay;
using sorv::calmCached;
using sorv::paintScene;
using sorv::paintStrips;
using sorv::paintStripsOneCore;
using sorv::recordShapes;

// The printed name joins the function as spelled here and the label, as in
// "paintScene/M_watercolor_zoom1_painter". The label is plain text that nothing checks against the
// arguments, so change both together.
BENCHMARK_CAPTURE(paintScene, M_watercolor_zoom1_painter, SceneSize::M, WaveformStyle::watercolor, 1.0);
BENCHMARK_CAPTURE(paintStrips, M_watercolor_zoom1_strips, SceneSize::M, WaveformStyle::watercolor, 1.0);
BENCHMARK_CAPTURE(paintStripsOneCore, M_watercolor_zoom1_strips_one_core, SceneSize::M, WaveformStyle::watercolor, 1.0);
BENCHMARK_CAPTURE(recordShapes, M_watercolor_zoom1_shapes, SceneSize::M, WaveformStyle::watercolor, 1.0);
BENCHMARK_CAPTURE(paintScene, M_watercolor_zoom16_painter, SceneSize::M, WaveformStyle::watercolor, 16.0);
BENCHMARK_CAPTURE(paintStrips, M_watercolor_zoom16_strips, SceneSize::M, WaveformStyle::watercolor, 16.0);
BENCHMARK_CAPTURE(paintStripsOneCore, M_watercolor_zoom16_strips_one_core, SceneSize::M, WaveformStyle::watercolor,
                  16.0);
BENCHMARK_CAPTURE(recordShapes, M_watercolor_zoom16_shapes, SceneSize::M, WaveformStyle::watercolor, 16.0);
BENCHMARK_CAPTURE(paintScene, M_grass_zoom1_painter, SceneSize::M, WaveformStyle::grass, 1.0);
BENCHMARK_CAPTURE(paintStrips, M_grass_zoom1_strips, SceneSize::M, WaveformStyle::grass, 1.0);
BENCHMARK_CAPTURE(paintStripsOneCore, M_grass_zoom1_strips_one_core, SceneSize::M, WaveformStyle::grass, 1.0);
BENCHMARK_CAPTURE(recordShapes, M_grass_zoom1_shapes, SceneSize::M, WaveformStyle::grass, 1.0);
BENCHMARK_CAPTURE(paintScene, M_grass_zoom16_painter, SceneSize::M, WaveformStyle::grass, 16.0);
BENCHMARK_CAPTURE(paintStrips, M_grass_zoom16_strips, SceneSize::M, WaveformStyle::grass, 16.0);
BENCHMARK_CAPTURE(paintStripsOneCore, M_grass_zoom16_strips_one_core, SceneSize::M, WaveformStyle::grass, 16.0);
BENCHMARK_CAPTURE(recordShapes, M_grass_zoom16_shapes, SceneSize::M, WaveformStyle::grass, 16.0);
BENCHMARK_CAPTURE(paintScene, M_calm_zoom1_painter, SceneSize::M, WaveformStyle::calm, 1.0);
BENCHMARK_CAPTURE(paintStrips, M_calm_zoom1_strips, SceneSize::M, WaveformStyle::calm, 1.0);
BENCHMARK_CAPTURE(paintStripsOneCore, M_calm_zoom1_strips_one_core, SceneSize::M, WaveformStyle::calm, 1.0);
BENCHMARK_CAPTURE(recordShapes, M_calm_zoom1_shapes, SceneSize::M, WaveformStyle::calm, 1.0);
BENCHMARK_CAPTURE(paintScene, M_calm_zoom16_painter, SceneSize::M, WaveformStyle::calm, 16.0);
BENCHMARK_CAPTURE(paintStrips, M_calm_zoom16_strips, SceneSize::M, WaveformStyle::calm, 16.0);
BENCHMARK_CAPTURE(paintStripsOneCore, M_calm_zoom16_strips_one_core, SceneSize::M, WaveformStyle::calm, 16.0);
BENCHMARK_CAPTURE(recordShapes, M_calm_zoom16_shapes, SceneSize::M, WaveformStyle::calm, 16.0);
BENCHMARK_CAPTURE(paintScene, L_watercolor_zoom1_painter, SceneSize::L, WaveformStyle::watercolor, 1.0);
BENCHMARK_CAPTURE(paintStrips, L_watercolor_zoom1_strips, SceneSize::L, WaveformStyle::watercolor, 1.0);
BENCHMARK_CAPTURE(paintStripsOneCore, L_watercolor_zoom1_strips_one_core, SceneSize::L, WaveformStyle::watercolor, 1.0);
BENCHMARK_CAPTURE(recordShapes, L_watercolor_zoom1_shapes, SceneSize::L, WaveformStyle::watercolor, 1.0);
BENCHMARK_CAPTURE(paintScene, L_watercolor_zoom16_painter, SceneSize::L, WaveformStyle::watercolor, 16.0);
BENCHMARK_CAPTURE(paintStrips, L_watercolor_zoom16_strips, SceneSize::L, WaveformStyle::watercolor, 16.0);
BENCHMARK_CAPTURE(paintStripsOneCore, L_watercolor_zoom16_strips_one_core, SceneSize::L, WaveformStyle::watercolor,
                  16.0);
BENCHMARK_CAPTURE(recordShapes, L_watercolor_zoom16_shapes, SceneSize::L, WaveformStyle::watercolor, 16.0);
BENCHMARK_CAPTURE(paintScene, L_grass_zoom1_painter, SceneSize::L, WaveformStyle::grass, 1.0);
BENCHMARK_CAPTURE(paintStrips, L_grass_zoom1_strips, SceneSize::L, WaveformStyle::grass, 1.0);
BENCHMARK_CAPTURE(paintStripsOneCore, L_grass_zoom1_strips_one_core, SceneSize::L, WaveformStyle::grass, 1.0);
BENCHMARK_CAPTURE(recordShapes, L_grass_zoom1_shapes, SceneSize::L, WaveformStyle::grass, 1.0);
BENCHMARK_CAPTURE(paintScene, L_grass_zoom16_painter, SceneSize::L, WaveformStyle::grass, 16.0);
BENCHMARK_CAPTURE(paintStrips, L_grass_zoom16_strips, SceneSize::L, WaveformStyle::grass, 16.0);
BENCHMARK_CAPTURE(paintStripsOneCore, L_grass_zoom16_strips_one_core, SceneSize::L, WaveformStyle::grass, 16.0);
BENCHMARK_CAPTURE(recordShapes, L_grass_zoom16_shapes, SceneSize::L, WaveformStyle::grass, 16.0);
BENCHMARK_CAPTURE(paintScene, L_calm_zoom1_painter, SceneSize::L, WaveformStyle::calm, 1.0);
BENCHMARK_CAPTURE(paintStrips, L_calm_zoom1_strips, SceneSize::L, WaveformStyle::calm, 1.0);
BENCHMARK_CAPTURE(paintStripsOneCore, L_calm_zoom1_strips_one_core, SceneSize::L, WaveformStyle::calm, 1.0);
BENCHMARK_CAPTURE(recordShapes, L_calm_zoom1_shapes, SceneSize::L, WaveformStyle::calm, 1.0);
BENCHMARK_CAPTURE(paintScene, L_calm_zoom16_painter, SceneSize::L, WaveformStyle::calm, 16.0);
BENCHMARK_CAPTURE(paintStrips, L_calm_zoom16_strips, SceneSize::L, WaveformStyle::calm, 16.0);
BENCHMARK_CAPTURE(paintStripsOneCore, L_calm_zoom16_strips_one_core, SceneSize::L, WaveformStyle::calm, 16.0);
BENCHMARK_CAPTURE(recordShapes, L_calm_zoom16_shapes, SceneSize::L, WaveformStyle::calm, 16.0);
// Strata is timed with the plain painter only, at one size and zoom.
BENCHMARK_CAPTURE(paintScene, M_strata_zoom1, SceneSize::M, WaveformStyle::strata, 1.0);
// Compare with the calm zoom1 strips of the same size, which use the same pool without a cache.
BENCHMARK_CAPTURE(calmCached, M_calm_cached_recording, SceneSize::M);
BENCHMARK_CAPTURE(calmCached, L_calm_cached_recording, SceneSize::L);
BENCHMARK(overlay);
BENCHMARK(leafPopPools);

// The registrations above ran during static initialisation, so they are complete before main
// starts.
int main(int argc, char** argv)
{
    return sorv::bench::runOffscreenBenchmarks(argc, argv);
}
