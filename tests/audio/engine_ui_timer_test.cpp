// The engine's UI timer runs at its full rate only while something changes: a still engine with a
// silent input leaves the main thread alone, and a signal or the transport brings the timer back.
#include "engine_harness.h"
#include "audio/engine_ui_timer.h"
#include "event_wait.h"
#include "support/patience.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace sorv;
using namespace sorv::test;

namespace {

struct RunningEngine {
    std::shared_ptr<FakeAudioDevice::Shared> shared = std::make_shared<FakeAudioDevice::Shared>();
    std::unique_ptr<SorvAudioEngine> engine;

    RunningEngine()
    {
        shared->autoRender = true;
        engine = std::make_unique<SorvAudioEngine>(nullptr, std::make_unique<FakeAudioDevice>(shared));
        engine->start();
    }
};

} // namespace

TEST(EngineUITimer, SleepsWhileStillAndWakesForASignal)
{
    RunningEngine h;
    SorvAudioEngine& engine = *h.engine;
    ASSERT_TRUE(waitUntil([&] { return engine.health() == Health::running(); }, kPatienceMs));
    ASSERT_TRUE(waitUntil([&] { return !engine.ticking(); }, kPatienceMs)) << "a silent, still engine keeps ticking";
    ASSERT_TRUE(throughTimersDueIn(2 * EngineUITimer::watchMs)); // two looks of the watch
    EXPECT_FALSE(engine.ticking()) << "the watch woke the full-rate timer with nothing to show";
    EXPECT_EQ(engine.health(), Health::running()) << "the watch took a rendering stream for a stall";

    // A signal at the input reaches the meter and keeps the timer running while it lasts.
    h.shared->autoInput = 0.5f;
    ASSERT_TRUE(waitUntil([&] { return engine.currentInputLevel() >= 0.5f; }, kPatienceMs));
    EXPECT_TRUE(engine.ticking());
    ASSERT_TRUE(throughTimersDueIn(10 * EngineUITimer::tickMs));
    EXPECT_TRUE(engine.ticking());

    // Silence again: the meter falls and the timer sleeps.
    h.shared->autoInput = 0.0f;
    ASSERT_TRUE(waitUntil([&] { return !engine.ticking(); }, kPatienceMs));
    EXPECT_LT(engine.currentInputLevel(), EngineRenderCore::stillLevel);
}

TEST(EngineUITimer, PlayingMovesThePlayheadFromStillUntilTheEnd)
{
    RunningEngine h;
    SorvAudioEngine& engine = *h.engine;
    ASSERT_TRUE(waitUntil([&] { return engine.health() == Health::running(); }, kPatienceMs));
    QSignalSpy loaded(&engine.transport(), &EngineTransport::tapeLoaded);
    engine.transport().loadTape(EngineHarness::tape(48000, 1.0, 0.1f, 24000));
    ASSERT_TRUE(loaded.wait(kPatienceMs));
    ASSERT_TRUE(waitUntil([&] { return !engine.ticking(); }, kPatienceMs));

    // QML starts playback through the property, without asking for the timer.
    engine.transport().setProperty("isPlaying", true);
    EXPECT_TRUE(engine.ticking());
    ASSERT_TRUE(waitUntil([&] { return engine.transport().currentTime() > 0.1; }, kPatienceMs))
        << "the playhead stood still";
    ASSERT_TRUE(waitUntil([&] { return !engine.transport().isPlaying(); }, kPatienceMs))
        << "the play never reached the end";
    ASSERT_TRUE(waitUntil([&] { return !engine.ticking(); }, kPatienceMs));
}
