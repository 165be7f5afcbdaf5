// End to end on the JACK dummy server: the controls' views, driven by synthetic clicks, record a
// take of a live sine, stop, play, loop and step the vibe through the session and the engine.

#include "controls_view.h"
#include "engine_harness.h"
#include "jack_rig.h"
#include "look/sorv_tweaks.h"
#include "session/recording_session.h"
#include "store/sketches/sorv_store.h"
#include "store/sketches/take_saver.h"
#include "suite/pellimar_shared.h"
#include "support/live_jack.h"
#include "support/patience.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <unistd.h>

using namespace sorv;
using namespace sorv::test;

using ControlsLive = LiveJackTest;

TEST_F(ControlsLive, ClicksDriveTheSessionAndTheEngineOnJack)
{
    const std::string name = "sorv-controls-" + std::to_string(::getpid());

    QTemporaryDir dir;
    PellimarShared noFamily{std::nullopt};
    SorvStore store(dir.path(), &noFamily);
    SorvTweaks tweaks;
    tweaks.setExperimentalMode(false);
    tweaks.setVibe(SorvVibe::calm);
    auto engine = std::make_unique<SorvAudioEngine>(nullptr);
    engine->setDeviceClientName(name);
    engine->start();
    ASSERT_TRUE(waitUntil([&] { return engine->health() == Health::running(); }, kPatienceMs));

    JackTestClient client(serverName());
    ASSERT_TRUE(client.ok());
    ASSERT_TRUE(client.wire(name));
    client.playSine(440, 0.5f);

    SorvRecording sketch;
    sketch.id = QUuid::createUuid();
    sketch.createdAt = Date::now();
    auto session = std::make_unique<RecordingSession>(sketch, store, *engine, tweaks, RecordingSession::Services{});
    session->take().connectTakeCuts();

    ControlsWindow window(session.get(), engine.get());
    ASSERT_TRUE(window.root) << window.errors().toStdString();
    window.root->setProperty("minimal", false);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window.view));
    ASSERT_NO_FATAL_FAILURE(window.settle());

    // REC
    window.click("transportBar6");
    ASSERT_TRUE(session->take().isOverdubbing());
    EXPECT_TRUE(engine->transport().isRecording());
    ASSERT_TRUE(waitUntil([&] { return engine->elapsedSamples() > 60000; }, kPatienceMs)); // 1.25 s of it
    // STOP
    window.click("transportBar1");
    EXPECT_FALSE(session->take().isOverdubbing());
    ASSERT_EQ(session->sketch().layerSnapshots.size(), 1u);
    EXPECT_GT(session->sketch().lengthSamples, 48000);
    ASSERT_TRUE(session->tape());
    ASSERT_TRUE(
        waitUntil([&] { return !engine->transport().isRecording() && engine->recordEnvelope() == 0.0f; }, kPatienceMs));
    client.silence();

    // PLAY from the start.
    window.click("transportBar0");
    window.click("transportBar5");
    EXPECT_TRUE(engine->transport().isPlaying());
    EXPECT_TRUE(waitUntil([&] { return engine->transport().currentTime() > 0.1; }, kPatienceMs));
    // The loop toggle reaches the engine.
    window.click("transportBar3");
    EXPECT_TRUE(session->loop().loopActive());
    EXPECT_TRUE(engine->loopActive());
    // Pause where it stands.
    window.click("transportBar5");
    EXPECT_FALSE(engine->transport().isPlaying());

    // The vibe steps with a tap on its moon.
    window.click("vibeMoon");
    EXPECT_EQ(tweaks.vibe(), SorvVibe::waterfall);

    EXPECT_TRUE(store.takeSaver().waitForSaves(20000));
    ASSERT_TRUE(store.find(sketch.id));
    EXPECT_EQ(store.find(sketch.id)->layerSnapshots.size(), 1u);
    window.view.close();
    session.reset();
    engine->shutdown();
}
