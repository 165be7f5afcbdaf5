// bench_canvas_scenes: the drive, wall, waterfall and strata scenes of the synthetic scenes at
// 1920 × 1080 (goal ≤ 16 ms on one core), a grid of 100 library-card waveforms (goal
// ≤ 100 ms), and the waterfall analysis of a 300 s take (goal ≤ 15 ms off the main thread,
// plus the copy it takes on the main thread). Prints "name: value ms" lines of the mean wall
// time.

#include "canvas/painters/canvas_render.h"
#include "canvas/painters/synthetic_scene.h"
#include "canvas/painters/waveform_preview.h"
#include "canvas/scene_sim/waterfall_field.h"
#include "store/model/sorv_tape.h"
#include "support/offscreen_main.h"
#include "support/one_core.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSemaphore>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>

using sorv::bench::onOneCore;

namespace sorv {
namespace {

// A fixed date for the takes and the simulation, so that every run paints the same moment; the
// scenes are painted 4 s after it.
constexpr double kStart = 820000000.0;
constexpr int kW = 1920, kH = 1080;

// The simulation is run up to its date once, before the timed loop. Each iteration then repaints
// the same state at the same date, so the figure holds painting and none of the simulation's
// steps.
void scene(benchmark::State& state, SceneSize size, WaveformStyle style)
{
    SyntheticScene sc(size, kStart);
    const double now = kStart + 4.0;
    sc.runTo(now, 0.4, style, 1.0);
    const BrushWaveformState s = sc.state(style, kW, kH, 1.0, 0.4);
    QImage image(kW, kH, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        onOneCore([&] {
            // The image is reused, so without this clear each iteration would blend over the last
            // picture. The clear counts towards the figure.
            image.fill(Qt::transparent);
            QPainter p(&image);
            paintMain(p, s, now);
        });
    benchmark::DoNotOptimize(image.constBits());
}

// The cards are built before the timed loop and one iteration draws all of them, so the figure is
// for the whole grid, not for one card.
void previewGrid(benchmark::State& state)
{
    // 100 cards of 3 takes of a minute each (1200 strokes a take), 10 × 10 on one image.
    std::vector<WaveformPreview> cards(100);
    const WaveformStyle styles[] = {WaveformStyle::watercolor, WaveformStyle::grass, WaveformStyle::calm,
                                    WaveformStyle::strata, WaveformStyle::drive};
    for (int i = 0; i < 100; ++i) {
        WaveformPreview& c = cards[std::size_t(i)];
        c.style = styles[i % 5];
        // The takes start at 0, 20 and 40 s and overlap; the last ends at 40 + 60 = 100 s, which
        // is the length set in totalSamples. The third argument, i * 3 + k, differs for each take
        // of the grid.
        for (int k = 0; k < 3; ++k)
            c.layers.push_back(SyntheticScene::makeLayer(k * 20.0, 60.0, i * 3 + k, kStart));
        c.totalSamples = 100 * 48000;
        c.cursorFrac = 0.3;
    }
    const int cw = 320, ch = 64;
    QImage image(cw * 10, ch * 10, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        onOneCore([&] {
            image.fill(Qt::transparent);
            QPainter p(&image);
            for (int i = 0; i < 100; ++i) {
                p.save();
                // Card 37 goes to column 7, row 3, at (2240, 192). Translations add up, so each
                // card needs the save and restore around it to start again from the image's
                // corner.
                p.translate((i % 10) * cw, (i / 10) * ch);
                cards[std::size_t(i)].render(p, QSizeF(cw, ch));
                p.restore();
            }
        });
    benchmark::DoNotOptimize(image.constBits());
}

// Built on the first call and then shared, so the fill is paid once and, as both callers ask for
// it before their loops, never timed.
std::shared_ptr<SorvTape> longTake()
{
    static std::shared_ptr<SorvTape> tape = [] {
        auto t = std::make_shared<SorvTape>(48000.0, 300.0);
        // A constant seed gives the same noise on every run.
        std::mt19937 gen(7);
        std::uniform_real_distribution<float> noise(-0.3f, 0.3f);
        // The buffer holds two floats for each frame of capacity, while the write end below counts
        // frames.
        for (std::int64_t i = 0; i < 2 * t->capacity(); ++i)
            t->buffer()[i] = noise(gen);
        t->setWriteEnd(t->capacity());
        return t;
    }();
    return tape;
}

void analyzeCopy(benchmark::State& state)
{
    const auto tape = longTake();
    for (auto _ : state)
        benchmark::DoNotOptimize(sim::WaterfallField::snapshot(*tape, 0, tape->writeEnd()));
}

// The snapshot is taken once, ahead of the loop, so the copy that analyzeCopy measures stays out
// of this figure.
void analyzeWorker(benchmark::State& state)
{
    const auto tape = longTake();
    const sim::WaterfallField::Snapshot snap = sim::WaterfallField::snapshot(*tape, 0, tape->writeEnd());
    for (auto _ : state)
        benchmark::DoNotOptimize(WaterfallSpectrum::analyze(snap));
}

} // namespace
} // namespace sorv

using sorv::SceneSize;
using sorv::WaveformStyle;
using sorv::scene;
using sorv::previewGrid;
using sorv::analyzeCopy;
using sorv::analyzeWorker;

BENCHMARK_CAPTURE(scene, M_drive, SceneSize::M, WaveformStyle::drive);
BENCHMARK_CAPTURE(scene, L_drive, SceneSize::L, WaveformStyle::drive);
BENCHMARK_CAPTURE(scene, M_wall, SceneSize::M, WaveformStyle::wall);
BENCHMARK_CAPTURE(scene, M_waterfall, SceneSize::M, WaveformStyle::waterfall);
BENCHMARK_CAPTURE(scene, L_waterfall, SceneSize::L, WaveformStyle::waterfall);
BENCHMARK_CAPTURE(scene, M_strata, SceneSize::M, WaveformStyle::strata);
BENCHMARK(previewGrid);
BENCHMARK(analyzeCopy);
BENCHMARK(analyzeWorker);

int main(int argc, char** argv)
{
    return sorv::bench::runOffscreenBenchmarks(argc, argv);
}
