// The route queries of the audio settings: the inputs on offer, the open stream's route and the
// buffer size the device granted, before, while and without a stream.
#include "audio/engine_routes.h"
#include "audio/sorv_audio_engine.h"
#include "event_wait.h"
#include "fake_audio_device.h"
#include "support/patience.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace sorv;
using namespace sorv::test;

TEST(EngineRoutes, GrantedBufferFramesRoundsHalvesAwayFromZeroAndIsAtLeastOne)
{
    struct Case {
        double seconds, rate;
        int frames;
    };
    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    for (const Case& c : {Case{256.0 / 48000.0, 48000, 256}, Case{0.005333, 48000, 256}, Case{1.25, 2, 3},
                          Case{0.75, 2, 2}, Case{0.2, 2, 1}, Case{0, 48000, 1}, Case{-0.01, 48000, 1},
                          Case{nan, 48000, 1}, Case{0.01, inf, 1}, Case{1e9, 48000, std::numeric_limits<int>::max()}}) {
        EXPECT_EQ(EngineRoutes::grantedBufferFrames(c.seconds, c.rate), c.frames) << c.seconds << " × " << c.rate;
    }
}

TEST(EngineRoutes, TheEngineReportsTheOpenStreamsRouteAndADashWithoutOne)
{
    struct Case {
        const char* name;
        unsigned inputChannels;
        std::string outputName;
        std::optional<QString> inputID;
        QString inputName, outputName_;
    };
    for (const Case& c : {Case{"input and output", 2, "Fake Out", QString("fake:Fake In"), "Fake In", "Fake Out"},
                          Case{"no input, an unnamed output", 0, "", std::nullopt, "—", "—"}}) {
        SCOPED_TRACE(c.name);
        auto shared = std::make_shared<FakeAudioDevice::Shared>();
        shared->inputChannels = c.inputChannels;
        shared->outputName = c.outputName;
        shared->bufferFrames = 128;
        SorvAudioEngine engine(nullptr, std::make_unique<FakeAudioDevice>(shared));
        EXPECT_EQ(engine.availableInputs(), (std::vector<InputOption>{{"fake:Fake In", "Fake In", "fake"}}));

        // No stream yet: no route.
        EXPECT_EQ(engine.currentInputID(), std::nullopt);
        EXPECT_EQ(engine.currentInputName(), "—");
        EXPECT_EQ(engine.currentOutputName(), "—");
        EXPECT_EQ(engine.grantedBufferFrames(), 1);

        engine.start();
        ASSERT_TRUE(waitUntil([&] { return engine.engineRunning(); }, kPatienceMs));
        EXPECT_EQ(engine.currentInputID(), c.inputID);
        EXPECT_EQ(engine.currentInputName(), c.inputName);
        EXPECT_EQ(engine.currentOutputName(), c.outputName_);
        EXPECT_EQ(engine.grantedBufferFrames(), 128);

        engine.shutdown();
        EXPECT_EQ(engine.currentInputName(), "—");
        EXPECT_EQ(engine.grantedBufferFrames(), 1);
    }
}

TEST(EngineRoutes, ANewInputOrBufferSizeReopensAStartedEngineAndWaitsForTheStartOfOneThatIsNot)
{
    auto shared = std::make_shared<FakeAudioDevice::Shared>();
    shared->autoRender = true;
    auto fake = std::make_unique<FakeAudioDevice>(shared);
    FakeAudioDevice* device = fake.get();
    SorvAudioEngine engine(nullptr, std::move(fake));

    // Not started: the choice is kept for the first open, which uses all of it.
    engine.setPreferredInput(QStringLiteral("fake:Fake In"));
    engine.setPreferredBufferFrames(512);
    engine.setDeviceClientName("sorv-routes");
    EXPECT_EQ(engine.health(), Health::idle());
    engine.start();
    ASSERT_TRUE(waitUntil([&] { return engine.engineRunning(); }, kPatienceMs));
    // The device is opened one job at a time: a reopen the choices had sent would have come first.
    EXPECT_EQ(shared->opens.load(), 1) << "a choice before the start opened the device";
    EXPECT_EQ(device->lastConfig().inputUID, "fake:Fake In");
    EXPECT_EQ(device->lastConfig().bufferFrames, 512u);
    EXPECT_EQ(device->lastConfig().clientName, "sorv-routes");

    // Started: each change reopens the stream with it; the same value again does nothing.
    engine.setPreferredBufferFrames(512);
    engine.setPreferredInput(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return shared->opens.load() == 2 && engine.engineRunning(); }, kPatienceMs));
    EXPECT_EQ(device->lastConfig().inputUID, "");
    engine.setPreferredBufferFrames(128);
    ASSERT_TRUE(waitUntil([&] { return shared->opens.load() == 3 && engine.engineRunning(); }, kPatienceMs));
    EXPECT_EQ(device->lastConfig().bufferFrames, 128u);

    // Shut down: kept for the next start again.
    engine.shutdown();
    engine.setPreferredBufferFrames(1024);
    EXPECT_FALSE(engine.engineRunning());
    engine.start();
    ASSERT_TRUE(waitUntil([&] { return engine.engineRunning(); }, kPatienceMs));
    EXPECT_EQ(shared->opens.load(), 4) << "a choice while shut down opened the device";
    EXPECT_EQ(device->lastConfig().bufferFrames, 1024u);
}
