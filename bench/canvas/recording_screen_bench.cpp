// bench_recording_screen: one frame of the recording screen over six takes at 1920 × 1080 on one
// core, in every vibe, over scene M's 2-minute tape and the same takes laid over 5 and 30 minutes
// (M5, M30), each whole and zoomed in 16× and 64×: a frame's cost should follow what the window
// shows, not the tape's length, and fall as the zoom shows less (at one zoom a longer tape shows
// more music in the window; for calm, scene M is also timed showing the 30-minute sketch's span at
// 16× and 64×). "frame" is the frame tick (every simulation the vibe shows, the camera) followed by
// the main canvas's paint: goal ≤ 41.7 ms (24 fps) with headroom; "frame" paints with the plain
// painter (QPainter), "painted" as the app's painted canvas does (its own rasteriser for leaves and
// blades, in strips, here all on one thread), without its calm picture cache, as every frame of a
// zoom or pan; for calm, "recording" is the same with the cache, as the app paints the frames of a
// take recording over a still canvas (the committed layers from their pictures, the live take
// drawn). "overlay" is what repaints at the display's rate (leaf pops, loop chrome and the gem
// cursor): goal ≤ 16.7 ms (60 fps) with headroom. Prints "name/manual_time: value ms" lines of the
// mean CPU time of the painting thread, which a machine busy with other work changes far less than
// the wall time. A frame is timed only after a first one has built the tables and caches the others
// keep (meadow's first frame costs as much as six later ones): timed in, it would weigh on the mean
// by how few frames the run holds.

#include "canvas/painters/calm_layer_cache.h"
#include "canvas/painters/canvas_render.h"
#include "canvas/painters/cursor_feel.h"
#include "canvas/painters/strip_paint.h"
#include "canvas/painters/synthetic_scene.h"
#include "support/offscreen_main.h"
#include "support/one_core.h"

#include <QImage>
#include <QPainter>
#include <QSemaphore>
#include <QThreadPool>

#include <benchmark/benchmark.h>

using sorv::bench::cpuOnOneCore;
using sorv::bench::onOneCore;

namespace sorv {
namespace {

constexpr int kW = 1920, kH = 1080;
constexpr double kCursor = 0.4;

// A take running at the cursor, so that the live layer and its pops are drawn too.
BrushWaveformState recordingState(const SyntheticScene& sc, WaveformStyle style, double now, double zoom = 1.0)
{
    BrushWaveformState s = sc.state(style, kW, kH, zoom, kCursor);
    s.liveLayer = SyntheticScene::makeLayer(kCursor * double(sc.totalSamples) / 48000.0 - 6.0, 6.0, 7, now - 6.0);
    s.paintCursorLevel = 0.6;
    return s;
}

void frame(benchmark::State& state, WaveformStyle style, SceneSize size = SceneSize::M, double zoom = 1.0)
{
    SyntheticScene sc(size, SyntheticScene::referenceStart());
    double now = SyntheticScene::referenceStart() + 4.0;
    sc.runTo(now, kCursor, style, zoom);
    QImage image(kW, kH, QImage::Format_ARGB32_Premultiplied);
    const auto paintNext = [&] {
        now += 1.0 / 24.0;
        sc.runTo(now, kCursor, style, zoom);
        const BrushWaveformState s = recordingState(sc, style, now, zoom);
        image.fill(Qt::transparent);
        QPainter p(&image);
        paintMain(p, s, now);
    };
    onOneCore(paintNext); // the first frame builds what later frames keep: not a frame's cost
    for (auto _ : state)
        state.SetIterationTime(cpuOnOneCore(paintNext));
    benchmark::DoNotOptimize(image.constBits());
}

void paintedWith(benchmark::State& state, WaveformStyle style, SceneSize size, double zoom, CalmLayerCache* cache)
{
    SyntheticScene sc(size, SyntheticScene::referenceStart());
    double now = SyntheticScene::referenceStart() + 4.0;
    sc.runTo(now, kCursor, style, zoom);
    QImage image(kW, kH, QImage::Format_ARGB32_Premultiplied);
    MainStripFrame strips;
    // On a thread of the global pool, the strips and the layers' parts all run on it, in order.
    QThreadPool& pool = *QThreadPool::globalInstance();
    const auto paintNext = [&] {
        now += 1.0 / 24.0;
        sc.runTo(now, kCursor, style, zoom);
        const BrushWaveformState s = recordingState(sc, style, now, zoom);
        strips.prepare(s, now, 1.0, pool);
        strips.paint(image, pool, cache, true);
    };
    onOneCore(paintNext); // as in frame(): the tables and caches of the first frame are built once
    for (auto _ : state)
        state.SetIterationTime(cpuOnOneCore(paintNext));
    benchmark::DoNotOptimize(image.constBits());
}

void painted(benchmark::State& state, WaveformStyle style, SceneSize size, double zoom)
{
    paintedWith(state, style, size, zoom, nullptr);
}

void recording(benchmark::State& state, SceneSize size, double zoom)
{
    CalmLayerCache cache;
    paintedWith(state, WaveformStyle::calm, size, zoom, &cache);
    state.counters["pictures_painted"] = cache.paints();
}

void overlay(benchmark::State& state, WaveformStyle style)
{
    SyntheticScene sc(SceneSize::M, SyntheticScene::referenceStart());
    double now = SyntheticScene::referenceStart() + 4.0;
    sc.runTo(now, kCursor, style, 1.0);
    BrushWaveformState s = recordingState(sc, style, now);
    s.cursorFeel = sc.feel.get();
    QImage image(kW, kH, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        state.SetIterationTime(cpuOnOneCore([&] {
            now += 1.0 / 60.0;
            image.fill(Qt::transparent);
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing, true);
            paintLeafPops(p, s, now);
            paintLoopMarkers(p, s);
            paintOverlay(p, s, now, *s.cursorFeel, s.nextLayerColor(), s.paintCursorLevel, kCursor, 0.0, 0.0);
        }));
    benchmark::DoNotOptimize(image.constBits());
}

} // namespace
} // namespace sorv

using sorv::frame;
using sorv::painted;
using sorv::recording;
using sorv::overlay;
using sorv::SceneSize;
using sorv::WaveformStyle;

// Per vibe: the frame (plain and painted) and the overlay over scene M, then the frames of scene M
// and the long sketches (5 and 30 minutes) whole and zoomed in.
#define SORV_RECORDING_FRAME(name, style, size, zoom)                                                                  \
    BENCHMARK_CAPTURE(frame, name, style, size, zoom)->UseManualTime()->Unit(benchmark::kMillisecond);                 \
    BENCHMARK_CAPTURE(painted, name, style, size, zoom)->UseManualTime()->Unit(benchmark::kMillisecond)
#define SORV_RECORDING_BENCH(name, style)                                                                              \
    SORV_RECORDING_FRAME(name, style, SceneSize::M, 1.0);                                                              \
    BENCHMARK_CAPTURE(overlay, name, style)->UseManualTime()->Unit(benchmark::kMillisecond);                           \
    SORV_RECORDING_FRAME(name##_m_zoom16, style, SceneSize::M, 16.0);                                                  \
    SORV_RECORDING_FRAME(name##_m_zoom64, style, SceneSize::M, 64.0);                                                  \
    SORV_RECORDING_FRAME(name##_m5_zoom1, style, SceneSize::M5, 1.0);                                                  \
    SORV_RECORDING_FRAME(name##_m5_zoom16, style, SceneSize::M5, 16.0);                                                \
    SORV_RECORDING_FRAME(name##_m5_zoom64, style, SceneSize::M5, 64.0);                                                \
    SORV_RECORDING_FRAME(name##_m30_zoom1, style, SceneSize::M30, 1.0);                                                \
    SORV_RECORDING_FRAME(name##_m30_zoom16, style, SceneSize::M30, 16.0);                                              \
    SORV_RECORDING_FRAME(name##_m30_zoom64, style, SceneSize::M30, 64.0)

SORV_RECORDING_BENCH(calm, WaveformStyle::calm);
#define SORV_CALM_RECORDING(name, size, zoom)                                                                          \
    BENCHMARK_CAPTURE(recording, name, size, zoom)->UseManualTime()->Unit(benchmark::kMillisecond)
SORV_CALM_RECORDING(calm, SceneSize::M, 1.0);
SORV_CALM_RECORDING(calm_m_zoom16, SceneSize::M, 16.0);
SORV_CALM_RECORDING(calm_m_zoom64, SceneSize::M, 64.0);
SORV_CALM_RECORDING(calm_m5_zoom1, SceneSize::M5, 1.0);
SORV_CALM_RECORDING(calm_m5_zoom16, SceneSize::M5, 16.0);
SORV_CALM_RECORDING(calm_m5_zoom64, SceneSize::M5, 64.0);
SORV_CALM_RECORDING(calm_m30_zoom1, SceneSize::M30, 1.0);
SORV_CALM_RECORDING(calm_m30_zoom16, SceneSize::M30, 16.0);
SORV_CALM_RECORDING(calm_m30_zoom64, SceneSize::M30, 64.0);
// Scene M zoomed to show as many seconds as the 30-minute sketch does at 16× and 64× (a fifteenth
// of the zoom): the same music in the window, so the frames should cost the same.
SORV_RECORDING_FRAME(calm_m_span_of_m30_zoom16, WaveformStyle::calm, SceneSize::M, 16.0 / 15.0);
SORV_RECORDING_FRAME(calm_m_span_of_m30_zoom64, WaveformStyle::calm, SceneSize::M, 64.0 / 15.0);
SORV_RECORDING_BENCH(waterfall, WaveformStyle::waterfall);
SORV_RECORDING_BENCH(sorv, WaveformStyle::watercolor);
SORV_RECORDING_BENCH(meadow, WaveformStyle::grass);
SORV_RECORDING_BENCH(drive, WaveformStyle::drive);
SORV_RECORDING_BENCH(strata, WaveformStyle::strata);
SORV_RECORDING_BENCH(wall, WaveformStyle::wall);

int main(int argc, char** argv)
{
    return sorv::bench::runOffscreenBenchmarks(argc, argv);
}
