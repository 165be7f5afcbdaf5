// bench_canvas_painters: one main-canvas paint per style of the synthetic scenes at
// 1920 × 1080 (goal: scene M ≤ 16 ms, scene L ≤ 25 ms on one core), the gem overlay
// (goal ≤ 3 ms) and a full leaf-pop pool (goal ≤ 4 ms). Prints "name: value ms" lines of the
// mean wall time per paint.

#include "canvas/canvas_render.h"
#include "canvas/cursor_feel.h"
#include "canvas/leaf_juice.h"
#include "canvas/sequential_paint.h"
#include "canvas/synthetic_scene.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "support/offscreen_main.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace sorv {
namespace {

constexpr double kStart = 820000000.0;
constexpr int kW = 1920, kH = 1080;

void paintScene(benchmark::State& state, SceneSize size, WaveformStyle style, double zoom)
{
    SyntheticScene scene(size, kStart);
    const double now = kStart + 2.0;
    scene.runTo(now, 0.4, style, zoom);
    const BrushWaveformState s = scene.state(style, kW, kH, zoom, 0.4);
    QImage image(kW, kH, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        runSerialPaint([&] {
            image.fill(Qt::transparent);
            QPainter p(&image);
            paintMain(p, s, now);
        });
    }
    benchmark::DoNotOptimize(image.constBits());
}

void overlay(benchmark::State& state)
{
    SyntheticScene scene(SceneSize::M, kStart);
    BrushWaveformState s = scene.state(WaveformStyle::watercolor, kW, kH, 1, 0.4);
    s.liveLayer = SyntheticScene::makeLayer(40, 5, 3, kStart);
    s.paintCursorLevel = 0.6;
    CursorFeel feel;
    QImage image(128, kH, QImage::Format_ARGB32_Premultiplied);
    double now = kStart + 1.0; // past the arrival, so the whole gem is drawn
    {
        QPainter p(&image);
        paintOverlay(p, s, kStart, feel, s.nextLayerColor(), 0.6, 0.4, 0);
    }
    for (auto _ : state) {
        now += 1.0 / 60.0;
        runSerialPaint([&] {
            image.fill(Qt::transparent);
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing, true);
            p.translate(-(s.xForFrac(0.4) - 64), 0);
            paintOverlay(p, s, now, feel, s.nextLayerColor(), 0.6, 0.4, 0, 0.0);
        });
    }
    benchmark::DoNotOptimize(image.constBits());
}

void leafPopPools(benchmark::State& state)
{
    LeafJuice juice(kStart);
    for (int i = 0; i < 200; ++i)
        juice.flashAtTip(20 + (i * 37) % 1880, 300 + (i * 13) % 500, 1.0f, 1, 1, kStart, i % 2 == 0, true,
                         Rgba::rgb(0.9, 0.4, 0.6));
    QImage image(kW, kH, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        runSerialPaint([&] {
            image.fill(Qt::transparent);
            QPainter p(&image);
            juice.draw(p, 0, 0, 1, 1, kStart + 0.05); // everything alive, nothing retired
        });
    }
    state.counters["flashes"] = juice.flashCount;
    state.counters["sparks"] = juice.sparkCount;
}

} // namespace
} // namespace sorv

using sorv::SceneSize;
using sorv::WaveformStyle;
using sorv::leafPopPools;
using sorv::overlay;
using sorv::paintScene;

BENCHMARK_CAPTURE(paintScene, M_watercolor_zoom1, SceneSize::M, WaveformStyle::watercolor, 1.0);
BENCHMARK_CAPTURE(paintScene, M_watercolor_zoom16, SceneSize::M, WaveformStyle::watercolor, 16.0);
BENCHMARK_CAPTURE(paintScene, M_grass_zoom1, SceneSize::M, WaveformStyle::grass, 1.0);
BENCHMARK_CAPTURE(paintScene, M_grass_zoom16, SceneSize::M, WaveformStyle::grass, 16.0);
BENCHMARK_CAPTURE(paintScene, M_calm_zoom1, SceneSize::M, WaveformStyle::calm, 1.0);
BENCHMARK_CAPTURE(paintScene, M_calm_zoom16, SceneSize::M, WaveformStyle::calm, 16.0);
BENCHMARK_CAPTURE(paintScene, M_strata_zoom1, SceneSize::M, WaveformStyle::strata, 1.0);
BENCHMARK_CAPTURE(paintScene, L_watercolor_zoom1, SceneSize::L, WaveformStyle::watercolor, 1.0);
BENCHMARK_CAPTURE(paintScene, L_watercolor_zoom16, SceneSize::L, WaveformStyle::watercolor, 16.0);
BENCHMARK_CAPTURE(paintScene, L_grass_zoom1, SceneSize::L, WaveformStyle::grass, 1.0);
BENCHMARK_CAPTURE(paintScene, L_calm_zoom1, SceneSize::L, WaveformStyle::calm, 1.0);
BENCHMARK(overlay);
BENCHMARK(leafPopPools);

int main(int argc, char** argv)
{
    return sorv::bench::runOffscreenBenchmarks(argc, argv);
}
