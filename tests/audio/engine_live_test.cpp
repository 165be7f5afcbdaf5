// The engine on a real JACK server (the dummy driver): a take of a live sine, playback through the
// output, the server dying mid-take and coming back, and the server frozen for a moment mid-take.
#include "engine_harness.h"
#include "event_wait.h"
#include "jack_rig.h"
#include "platform/jack_client.h"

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

std::unique_ptr<SorvAudioEngine> runningEngine(const std::string& clientName,
                                               std::shared_ptr<JackClient> jack = nullptr)
{
    auto engine = std::make_unique<SorvAudioEngine>(nullptr, makeSystemAudioDevice(std::move(jack)));
    engine->deviceClientName = clientName;
    engine->ensureRunning();
    waitUntil([&] { return engine->health() == Health::running(); }, 10000);
    return engine;
}

// An engine running on `server` as client `name`, with a test client playing a sine into its
// inputs and listening to its outputs.
struct SineIntoEngine {
    explicit SineIntoEngine(const std::string& server, double hz = 440)
        : name(uniqueClientName()), engine(runningEngine(name)), client(server)
    {
        ready = engine->health() == Health::running() && client.ok() && client.wire(name);
        client.playSine(hz, 0.5f);
    }
    std::string name;
    std::unique_ptr<SorvAudioEngine> engine;
    JackTestClient client;
    bool ready = false;
};

// Records `ms` of the engine's input into a fresh tape and tells whether it holds the sine.
bool recordsTheSine(SorvAudioEngine& engine, double hz, int ms = 1200)
{
    auto tape = std::make_shared<SorvTape>(48000.0, 10.0);
    if (engine.startRecording(tape, 0).error)
        return false;
    spin(ms);
    engine.stopRecording();
    spin(200);
    const std::int64_t end = tape->writeEnd();
    if (end < 30000)
        return false;
    std::vector<double> left;
    for (std::int64_t f = 6000; f < end - 6000; ++f)
        left.push_back(tape->buffer()[2 * f]);
    return shareOfSineWindows(left, hz, 48000, 2048, 0.99) > 0.9;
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
    // The screen says the server went away.
    EXPECT_TRUE(waitUntil([&] { return engine->health() == Health::down(StartFailure::serverGone); }, 5000))
        << engine->health().text().toStdString();

    ASSERT_TRUE(server.start());
    ASSERT_TRUE(waitUntil([&] { return engine->health() == Health::running(); }, 30000))
        << engine->health().text().toStdString();
    const std::uint64_t passes = engine->renderCore().renderPasses();
    ASSERT_TRUE(waitUntil([&] { return engine->renderCore().renderPasses() > passes + 20; }, 10000));
    EXPECT_EQ(tape->writeEnd(), kept); // what was recorded stays

    // The new server's sound reaches a new take.
    JackTestClient client(server.name());
    ASSERT_TRUE(client.ok());
    ASSERT_TRUE(client.wire(engine->deviceClientName));
    client.playSine(550, 0.5f);
    EXPECT_TRUE(recordsTheSine(*engine, 550));
}

TEST(EngineLive, AServerPausedMidTakeLeavesOneTakeThatGoesOnAndLogsTheGap)
{
    JackServer server("sorv-engine-pause-" + std::to_string(::getpid()));
    ASSERT_TRUE(server.start()) << "jackd did not start";
    ServerEnv env(server.name());
    SineIntoEngine live(server.name());
    ASSERT_TRUE(live.ready);
    SorvAudioEngine* engine = live.engine.get();
    QSignalSpy interrupted(engine, &SorvAudioEngine::recordingInterrupted);

    auto tape = std::make_shared<SorvTape>(48000.0, 20.0);
    testing::internal::CaptureStdout();
    ASSERT_FALSE(engine->startRecording(tape, 0).error);
    ASSERT_TRUE(waitUntil([&] { return tape->writeEnd() > 24000; }, 10000));
    // The hiccup: the server frozen for a second, as a machine too busy to run it would leave it.
    ASSERT_TRUE(server.pause());
    spin(1000);
    const std::int64_t frozenAt = tape->writeEnd();
    ASSERT_TRUE(server.resume());
    // The take goes on when the server does.
    const bool wentOn = waitUntil([&] { return tape->writeEnd() > frozenAt + 48000; }, 20000);
    const bool stillRecording = engine->isRecording();
    engine->stopRecording();
    spin(200);
    const std::string log = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(wentOn) << log;
    EXPECT_TRUE(stillRecording);
    EXPECT_EQ(interrupted.count(), 0);
    EXPECT_EQ(engine->health(), Health::running());
    EXPECT_EQ(log.find("engine.stalled"), std::string::npos) << log;
    EXPECT_NE(log.find("engine.paused  the audio server ran no cycle for "), std::string::npos) << log;
    EXPECT_NE(log.find(" s — the take goes on"), std::string::npos) << log;
    // What came after the pause is the sine, on the same tape.
    std::vector<double> after;
    for (std::int64_t f = frozenAt + 2048; f < frozenAt + 46000; ++f)
        after.push_back(tape->buffer()[2 * f]);
    EXPECT_GT(shareOfSineWindows(after, 440, 48000, 2048, 0.99), 0.9);
}

TEST(EngineLive, ACallbackThatStopsWhileTheServerRunsOnIsStillAStall)
{
    LiveServer server;
    ASSERT_TRUE(server.ready());
    ServerEnv env(server.name());
    auto engine = runningEngine(uniqueClientName());
    ASSERT_EQ(engine->health(), Health::running());
    QSignalSpy interrupted(engine.get(), &SorvAudioEngine::recordingInterrupted);
    auto tape = std::make_shared<SorvTape>(48000.0, 20.0);
    ASSERT_FALSE(engine->startRecording(tape, 0).error);
    ASSERT_TRUE(waitUntil([&] { return tape->writeEnd() > 24000; }, 10000));

    testing::internal::CaptureStdout();
    // The engine's render stops counting while the server goes on cycling.
    engine->renderCore().setAlive(false);
    const bool cut = waitUntil([&] { return interrupted.count() > 0; }, 15000);
    const bool recovered =
        waitUntil([&] { return engine->health() == Health::running() && engine->renderCore().alive(); }, 15000);
    const std::string log = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(cut) << log;
    EXPECT_FALSE(engine->isRecording());
    EXPECT_NE(log.find("engine.stalled  no render mid-take — rebuilding"), std::string::npos) << log;
    EXPECT_EQ(log.find("engine.paused"), std::string::npos) << log;
    EXPECT_TRUE(recovered) << engine->health().text().toStdString();
}

TEST(EngineLive, AUsersConnectionSurvivesThreeScreensInARow)
{
    LiveServer server;
    ASSERT_TRUE(server.ready());
    ServerEnv env(server.name());
    const std::string name = uniqueClientName();
    auto jack = std::make_shared<JackClient>(name, JackClient::rememberingNothing());
    ASSERT_TRUE(jack->open());
    JackTestClient client(server.name());
    ASSERT_TRUE(client.ok());
    ASSERT_TRUE(client.wire(name));
    client.playSine(440, 0.5f);
    for (int screen = 0; screen < 3; ++screen) {
        auto engine = runningEngine(name, jack);
        ASSERT_EQ(engine->health(), Health::running());
        EXPECT_TRUE(recordsTheSine(*engine, 440)) << "screen " << screen;
        engine.reset();
        EXPECT_TRUE(client.connected(client.portName("out_1"), name + ":inport 0")) << "screen " << screen;
        EXPECT_TRUE(client.connected(name + ":outport 0", client.portName("in_1")));
    }
}

TEST(EngineLive, ABufferSizeChangeKeepsRecordingAndPlayingWithEveryConnection)
{
    LiveServer server;
    ASSERT_TRUE(server.ready());
    ServerEnv env(server.name());
    SineIntoEngine live(server.name());
    ASSERT_TRUE(live.ready);
    const std::string& name = live.name;
    SorvAudioEngine* engine = live.engine.get();
    JackTestClient& client = live.client;
    const auto wired = [&] {
        return client.connected(client.portName("out_1"), name + ":inport 0") &&
               client.connected(name + ":outport 0", client.portName("in_1")) &&
               client.connected(name + ":inport 0", "system:capture_1");
    };
    QSignalSpy interrupted(engine, &SorvAudioEngine::recordingInterrupted);

    // While recording.
    auto tape = std::make_shared<SorvTape>(48000.0, 20.0);
    ASSERT_FALSE(engine->startRecording(tape, 0).error);
    spin(700);
    ASSERT_TRUE(client.setBufferSize(512));
    spin(1500);
    EXPECT_EQ(engine->grantedBufferFrames(), 512);
    EXPECT_TRUE(engine->isRecording());
    EXPECT_EQ(engine->health(), Health::running());
    EXPECT_TRUE(wired());
    engine->stopRecording();
    spin(200);
    const std::int64_t end = tape->writeEnd();
    EXPECT_GT(end, 48000 * 2);
    std::vector<double> left;
    for (std::int64_t f = 6000; f < end - 6000; ++f)
        left.push_back(tape->buffer()[2 * f]);
    EXPECT_GT(shareOfSineWindows(left, 440, 48000, 2048, 0.99), 0.9) << "no gap where the period changed";

    // While playing.
    QSignalSpy loaded(engine, &SorvAudioEngine::tapeLoaded);
    engine->loadTape(tape);
    ASSERT_TRUE(loaded.wait(10000));
    client.silence();
    engine->play(0);
    spin(200);
    ASSERT_TRUE(client.setBufferSize(256));
    spin(300);
    client.startRecording();
    spin(1000);
    client.stopRecording();
    EXPECT_TRUE(engine->isPlaying());
    EXPECT_EQ(engine->grantedBufferFrames(), 256);
    EXPECT_TRUE(wired());
    const std::vector<float> heard = client.recorded();
    ASSERT_GT(heard.size(), 24000u);
    std::vector<double> x(heard.begin(), heard.begin() + 24000);
    EXPECT_GT(shareOfSineWindows(x, 440, 48000, 2048, 0.98), 0.9);
    EXPECT_EQ(interrupted.count(), 0);
}

TEST(EngineLive, AnXrunShowsInTheEngine)
{
    LiveServer server;
    ASSERT_TRUE(server.ready());
    ServerEnv env(server.name());
    auto engine = runningEngine(uniqueClientName());
    ASSERT_EQ(engine->health(), Health::running());
    QSignalSpy xruns(engine.get(), &SorvAudioEngine::xrunsChanged);
    JackTestClient client(server.name());
    ASSERT_TRUE(client.ok());
    spin(200);
    client.stallOnce(100);
    ASSERT_TRUE(waitUntil([&] { return engine->xruns() > 0; }, 10000));
    EXPECT_GE(xruns.count(), 1);
    EXPECT_EQ(engine->health(), Health::running());
}
