// Cost of one 256-frame render block of the engine's render core, without effects: idle with
// monitoring, playback with overdub, and scrub; and playback with overdub while the screen
// video's output tap is armed (the block also goes into the tap, which is drained as it fills). Prints "name: value unit" lines (CPU time per
// block). Goal: at most 1 % of a block's period at 48 kHz (53 µs).
#include "audio/input_fx_chain.h"
#include "audio/input_processor.h"
#include "audio/render_core.h"
#include "platform/realtime/audio_tap.h"
#include "store/model/sorv_tape.h"

#include "support/line_reporter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <vector>

using namespace sorv;

namespace {

constexpr unsigned kFrames = 256;

struct Rig {
    InputProcessor processor;
    InputFXChain chain{4096};
    EngineRenderCore core{&chain, processor};
    std::shared_ptr<SorvTape> tape = std::make_shared<SorvTape>(48000.0, 30.0);
    std::shared_ptr<SorvTape> layer = std::make_shared<SorvTape>(48000.0, 30.0);
    std::vector<float> inL = std::vector<float>(kFrames), inR = std::vector<float>(kFrames);
    std::vector<float> outL = std::vector<float>(kFrames), outR = std::vector<float>(kFrames);

    Rig()
    {
        for (unsigned i = 0; i < kFrames; ++i)
            inL[i] = inR[i] = 0.3f * static_cast<float>(std::sin(2 * std::numbers::pi * 440 * i / 48000.0));
        for (std::int64_t f = 0; f < 48000 * 20; ++f)
            tape->buffer()[2 * f] = tape->buffer()[2 * f + 1] = 0.2f * static_cast<float>(std::sin(f * 0.01));
        tape->setWriteEnd(48000 * 20);
        core.setUnitPresent(true);
        core.setAlive(true);
    }

    AudioTap tap;
    float tapOut[2 * kFrames];

    void block()
    {
        const float* in[2] = {inL.data(), inR.data()};
        float* out[2] = {outL.data(), outR.data()};
        EngineRenderCore::renderCallback(&core, AudioBlock{in, 2, out, 2, kFrames, false});
        // What the main thread does at its own pace: drain the hand-off rings.
        RenderHandOff message;
        float level;
        while (core.popHandOff(message)) {}
        while (core.popLevel(level)) {}
        while (tap.read(tapOut, kFrames) > 0) {}
    }
};

void idleMonitor(benchmark::State& state)
{
    Rig rig;
    rig.core.setMonitor(true);
    for (auto _ : state)
        rig.block();
    benchmark::DoNotOptimize(rig.outL.data());
}

void playOverdub(benchmark::State& state)
{
    Rig rig;
    rig.core.setMonitor(true);
    rig.core.setTape(rig.tape.get());
    rig.core.setLayerTape(rig.layer.get());
    rig.core.setLoop(0, 48000 * 10, true);
    rig.core.setPlaying(true);
    rig.core.setRecording(true);
    for (auto _ : state)
        rig.block();
    benchmark::DoNotOptimize(rig.tape->buffer());
}

void playOverdubTapped(benchmark::State& state)
{
    // The tap is a megabyte: on the heap, like the app's.
    auto rig = std::make_unique<Rig>();
    rig->core.setMonitor(false); // the input goes into the tap too
    rig->core.setTape(rig->tape.get());
    rig->core.setLayerTape(rig->layer.get());
    rig->core.setLoop(0, 48000 * 10, true);
    rig->core.setPlaying(true);
    rig->core.setRecording(true);
    rig->core.attachTap(&rig->tap);
    rig->tap.arm(true);
    for (auto _ : state)
        rig->block();
    benchmark::DoNotOptimize(rig->tapOut);
}

void scrub(benchmark::State& state)
{
    Rig rig;
    rig.core.setTape(rig.tape.get());
    rig.core.beginScrub(48000.0);
    rig.core.setScrubYScale(2.0);
    rig.core.setScrubbing(true);
    long n = 0;
    for (auto _ : state) {
        // The finger sweeps back and forth across two seconds of tape.
        rig.core.setScrubTarget(48000.0 + 48000.0 * std::sin(double(++n) * 0.01));
        rig.block();
    }
    benchmark::DoNotOptimize(rig.outL.data());
}

} // namespace

BENCHMARK(idleMonitor)->Name("engine_block256_idle_monitor");
BENCHMARK(playOverdub)->Name("engine_block256_play_overdub");
BENCHMARK(playOverdubTapped)->Name("engine_block256_play_overdub_tapped");
BENCHMARK(scrub)->Name("engine_block256_scrub");

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    sorv::bench::LineReporter reporter(sorv::bench::LineReporter::Clock::cpu, sorv::bench::LineReporter::Unit::ns, 0);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("engine_block256_budget: %.0f ns\n", 0.01 * 256.0 / 48000.0 * 1e9);
    return 0;
}
