// Frame-tick cost of the canvas simulations. Prints "name: value unit" lines (CPU time per
// iteration). Goals: a frame of the busiest vibe within 2 ms, the ink engine within 1.5 ms.
#include "scene_trace.h"

#include "support/line_reporter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

using namespace sorv::sim;
using namespace sorv::sim::test;

namespace {

constexpr double kStart = 800'000'000.0;

void frameTick(benchmark::State& state, SceneVibe vibe)
{
    SceneTrace scene(kStart);
    long frame = 0;
    // Warm up past the first seconds so puffs, shots and paint are in play.
    for (; frame < 240; ++frame)
        scene.frame(kStart + frame / 24.0, std::fmod(frame * 0.0021, 1.0), vibe, 3.0);
    for (auto _ : state) {
        scene.frame(kStart + frame / 24.0, std::fmod(frame * 0.0021, 1.0), vibe, 3.0);
        ++frame;
    }
    benchmark::DoNotOptimize(scene.wake.state.data());
}

void inkStepRender(benchmark::State& state)
{
    InkEngine ink(192, 108);
    SceneTrace scene(kStart); // for its bands
    ink.remap(48000 * 60);
    ink.ingest(scene.bands);
    long frame = 0;
    for (auto _ : state) {
        ink.pendingStirX = std::fmod(frame * 0.0021, 1.0);
        ink.step(true);
        ++frame;
    }
    benchmark::DoNotOptimize(ink.pixels.data());
}

} // namespace

BENCHMARK_CAPTURE(frameTick, meadow, SceneVibe::meadow)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(frameTick, sorv, SceneVibe::sorv)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(frameTick, strata, SceneVibe::strata)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(frameTick, calm, SceneVibe::calm)->Unit(benchmark::kMillisecond);
BENCHMARK(inkStepRender)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    sorv::bench::LineReporter reporter(sorv::bench::LineReporter::Clock::cpu, sorv::bench::LineReporter::Unit::ms, 4);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
