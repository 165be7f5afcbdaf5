// The engine on a real JACK server (the dummy driver): a take of a live sine, playback through the
// output, and the server dying mid-take and coming back.
#include "engine_harness.h"
#include "event_wait.h"
#include "jack_rig.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <unistd.h>

using namespace sorv;
using namespace sorv::test;

namespace {

std::string uniqueClientName()
{
    static int count = 0;
    return "sorv-live-" + std::to_string(::getpid()) + "-" + std::to_string(++count);
}

std::unique_ptr<SorvAudioEngine> runningEngine(const std::string& clientName)
{
    auto engine = std::make_unique<SorvAudioEngine>(nullptr);
    engine->deviceClientName = clientName;
    engine->ensureRunning();
    waitUntil([&] { return engine->health() == Health::running(); }, 10000);
    return engine;
}

} // namespace

TEST(EngineLive, ATakeOfALiveSineLandsOnTheTape)
{
    LiveServer server;
    ASSERT_TRUE(server.ready()) << "no JACK server";
    ServerEnv env(server.name());
    const std::string name = uniqueClientName();
    auto engine = runningEngine(name);
    ASSERT_EQ(engine->health(), Health::running());
    // JACK first; the granted rate and period are read back; inputs are named "api:device name".
    const AudioStreamInfo info = engine->streamInfo();
    EXPECT_EQ(info.api, "jack");
    EXPECT_EQ(info.inputUID, "jack:system");
    EXPECT_EQ(info.inputChannels, 2u);
    EXPECT_EQ(info.bufferFrames, 256u);
    EXPECT_EQ(engine->sampleRate(), 48000);
    bool listed = false;
    for (const InputOption& input : engine->availableInputs())
        listed = listed || input.id == "jack:system";
    EXPECT_TRUE(listed);
    EXPECT_EQ(engine->currentInputID(), QString("jack:system"));
    EXPECT_EQ(engine->currentInputName(), "system");
    EXPECT_EQ(engine->currentOutputName(), "system");
    EXPECT_EQ(engine->grantedBufferFrames(), 256);

    JackTestClient client(server.name());
    ASSERT_TRUE(client.ok());
    ASSERT_TRUE(client.wire(name));
    client.playSine(440, 0.5f);
    spin(300);

    auto tape = std::make_shared<SorvTape>(48000.0, 10.0);
    const auto take = engine->startRecording(tape, 0);
    ASSERT_FALSE(take.error);
    spin(2000);
    const std::int64_t recorded = engine->stopRecording();
    spin(300);
    EXPECT_GT(recorded, 48000);
    const std::int64_t end = tape->writeEnd();
    ASSERT_GT(end, 90000); // about two seconds and the tail

    std::vector<double> left;
    for (std::int64_t f = 6000; f < end - 6000; ++f) // past the fade-in, before the tail
        left.push_back(tape->buffer()[2 * f]);
    EXPECT_GT(shareOfSineWindows(left, 440, 48000, 2048, 0.99), 0.9);
    double peak = 0;
    for (double v : left)
        peak = std::max(peak, std::fabs(v));
    EXPECT_NEAR(peak, 0.5, 0.05);
}

TEST(EngineLive, PlaybackOfATapeComesOutOfTheOutput)
{
    LiveServer server;
    ASSERT_TRUE(server.ready());
    ServerEnv env(server.name());
    const std::string name = uniqueClientName();
    auto engine = runningEngine(name);
    ASSERT_EQ(engine->health(), Health::running());

    auto tape = std::make_shared<SorvTape>(48000.0, 3.0);
    for (std::int64_t f = 0; f < 96000; ++f)
        tape->buffer()[2 * f] = tape->buffer()[2 * f + 1] = sine(f, 440, 48000, 0.4f);
    tape->setWriteEnd(96000);
    QSignalSpy loaded(engine.get(), &SorvAudioEngine::tapeLoaded);
    engine->loadTape(tape);
    ASSERT_TRUE(loaded.wait(10000));

    JackTestClient client(server.name());
    ASSERT_TRUE(client.ok());
    ASSERT_TRUE(client.wire(name));
    engine->play(0);
    spin(200);
    client.startRecording();
    spin(1000);
    client.stopRecording();
    const std::vector<float> heard = client.recorded();
    ASSERT_GT(heard.size(), 24000u);
    std::vector<double> x(heard.begin(), heard.begin() + 24000);
    // Normalised to a peak of 0.95, then soft-clipped: still a clean 440 Hz tone.
    EXPECT_GT(shareOfSineWindows(x, 440, 48000, 2048, 0.98), 0.9);
    double peak = 0;
    for (double v : x)
        peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.9);
}

TEST(EngineLive, KillingTheServerMidTakeKeepsTheTakeReportsItAndRecovers)
{
    JackServer server("sorv-engine-kill-" + std::to_string(::getpid()));
    ASSERT_TRUE(server.start()) << "jackd did not start";
    ServerEnv env(server.name());
    auto engine = runningEngine(uniqueClientName());
    ASSERT_EQ(engine->health(), Health::running());
    QSignalSpy interrupted(engine.get(), &SorvAudioEngine::recordingInterrupted);

    auto tape = std::make_shared<SorvTape>(48000.0, 10.0);
    ASSERT_FALSE(engine->startRecording(tape, 0).error);
    spin(1000);
    ASSERT_GT(tape->writeEnd(), 24000);

    server.kill();
    ASSERT_TRUE(waitUntil([&] { return interrupted.count() > 0; }, 15000));
    EXPECT_EQ(interrupted.count(), 1);
    EXPECT_FALSE(engine->isRecording());
    const std::int64_t kept = tape->writeEnd();
    EXPECT_GT(kept, 24000);
    EXPECT_NE(engine->health(), Health::running());

    ASSERT_TRUE(server.start());
    ASSERT_TRUE(waitUntil([&] { return engine->health() == Health::running(); }, 30000))
        << engine->health().text().toStdString();
    const std::uint64_t passes = engine->renderCore().renderPasses.load();
    ASSERT_TRUE(waitUntil([&] { return engine->renderCore().renderPasses.load() > passes + 20; }, 10000));
    EXPECT_EQ(tape->writeEnd(), kept); // what was recorded stays
}
