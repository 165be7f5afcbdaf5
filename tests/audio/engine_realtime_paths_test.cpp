// Every path of the render pass, on the offline harness, under the watch of what real-time code
// must never do (support/realtime_watch.h): monitored input through an LV2 effect and the input
// processor's routings, playback, loop wraps while playing and while recording, a seek mid-take,
// a scrub and its glide, the output tap armed, and a block longer than the engine renders at once.
// None of it allocates, frees, locks, logs or sends a signal on the render thread.
#include "engine_harness.h"
#include "fx/fx_test_support.h"
#include "platform/realtime/audio_tap.h"
#include "support/realtime_watch.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace sorv;
using namespace sorv::test;

TEST(EngineRealtimePaths, NoPathOfTheRenderPassAllocatesLocksLogsOrSignals)
{
    if (!RealtimeWatch::available())
        GTEST_SKIP() << "counting needs the plain build: a sanitizer's runtime owns malloc and the locks";
    useFixturePlugins();
    EngineHarness h;
    SorvAudioEngine& engine = *h.engine;
    const auto effects = engine.inputFX().availableEffects();
    const auto gain = std::find_if(effects.begin(), effects.end(),
                                   [](const auto& e) { return e.id == QStringLiteral("urn:sorv:test:state-gain"); });
    ASSERT_NE(gain, effects.end());
    ASSERT_FALSE(engine.inputFX().loadV2(*gain, 0, engine.sampleRate()));
    AudioTap tap;
    engine.setOutputTap(&tap);
    tap.arm(true);
    std::vector<float> tapped(2 * 8192);
    const auto tone = [](std::int64_t f, int) { return sine(f, 440, 48000, 0.4f); };
    auto tape = EngineHarness::tape(48000, 20, 0.3f, 48000 * 4);
    h.install(tape);
    auto layer = std::make_shared<SorvTape>(48000.0, 20.0);

    struct Path {
        const char* name;
        std::function<void()> act;
        unsigned blockFrames = 256;
    };
    const Path paths[] = {
        {"monitored input through the effect", [&] { engine.setIsMonitoring(true); }},
        {"playback", [&] { engine.transport().play(0.5); }},
        {"loop wraps while playing", [&] { engine.transport().setLoop(true, 0.5, 0.6); }},
        {"a take over the loop",
         [&] { ASSERT_FALSE(engine.transport().startRecording(tape, 24000, false, layer).error); }},
        {"a seek mid-take", [&] { engine.transport().seek(2.0); }},
        {"the take ends", [&] { engine.transport().stopRecording(); }},
        {"a scrub", [&] { engine.beginScrub(0.3, 1.0); }},
        {"a glide after a fling",
         [&] {
             engine.updateScrub(0.5, 1.0);
             engine.endScrub(true);
         }},
        {"a block longer than the engine renders at once", [] {}, 8192},
        {"playback stops", [&] { engine.transport().stop(); }},
    };
    for (const Path& path : paths) {
        SCOPED_TRACE(path.name);
        path.act();
        if (HasFatalFailure())
            return;
        RenderThreadWatch watch;
        h.run(40, path.blockFrames, tone);
        EXPECT_EQ(watch.counts(), RealtimeCounts{}) << watch.counts();
        while (tap.read(tapped.data(), 8192) > 0) {
        }
    }
}
