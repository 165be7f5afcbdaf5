// The engine on a real JACK server (the dummy driver): a take of a live sine, playback through the
// output, the server dying mid-take and coming back, the server frozen for a moment mid-take, and
// the longest period a server offers.
#include "engine_harness.h"
#include "event_wait.h"
#include "jack_rig.h"
#include "platform/audio/jack_client.h"
#include "support/captured_output.h"
#include "support/live_jack.h"
#include "support/patience.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTimer>

#include <set>
#include <sstream>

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
    engine->setDeviceClientName(clientName);
    engine->start();
    waitUntil([&] { return engine->health() == Health::running(); }, kPatienceMs);
    return engine;
}

// An engine running on `server` as client `name`, with a test client playing a sine into its
// inputs and listening to its outputs.
struct SineIntoEngine {
    explicit SineIntoEngine(const std::string& server, double hz = kPeriodTone)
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

// Waits until the engine's input carries a signal (the test client's tone has reached it).
bool hearsInput(SorvAudioEngine& engine)
{
    return waitUntil([&] { return engine.currentInputLevel() > 0.05f; }, kPatienceMs);
}

// Waits until the render thread has run two more blocks: whatever the main thread changed before
// (a take ended, a tape handed over) has reached it.
void renderTwoMoreBlocks(SorvAudioEngine& engine)
{
    const std::uint64_t passes = engine.renderCore().renderPasses();
    waitUntil([&] { return engine.renderCore().renderPasses() > passes + 1; }, kPatienceMs);
}

// Records until the tape holds `frames` (however long a busy machine takes), then ends the take
// and waits until the render thread has seen it end. The frames the engine counted; -1 when the
// tape never got there.
std::int64_t recordUntil(SorvAudioEngine& engine, const SorvTape& tape, std::int64_t frames)
{
    const bool reached = waitUntil([&] { return tape.writeEnd() >= frames; }, kPatienceMs);
    const std::int64_t recorded = engine.transport().stopRecording();
    renderTwoMoreBlocks(engine);
    return reached ? recorded : -1;
}

// Records the engine's input into a fresh tape, 1.2 s of it, and tells whether it holds the sine.
bool recordsTheSine(SorvAudioEngine& engine, double hz)
{
    auto tape = std::make_shared<SorvTape>(48000.0, 10.0);
    if (engine.transport().startRecording(tape, 0).error)
        return false;
    if (recordUntil(engine, *tape, 57600) < 0)
        return false;
    const std::int64_t end = tape->writeEnd();
    std::vector<double> left;
    for (std::int64_t f = 6000; f < end - 6000; ++f)
        left.push_back(tape->buffer()[2 * f]);
    return shareOfSineWindows(left, hz, 48000, 2048, 0.99) > 0.9;
}

// Plays from the start and records what comes out of the engine's outputs, `frames` of it, from
// once the play head has passed `from`.
std::vector<float> hearPlayback(SorvAudioEngine& engine, JackTestClient& client, std::int64_t from, std::size_t frames)
{
    engine.transport().play(0);
    waitUntil([&] { return engine.renderCore().playPosition() >= from; }, kPatienceMs);
    client.startRecording();
    waitUntil([&] { return client.recordedFrames() >= frames; }, kPatienceMs);
    client.stopRecording();
    return client.recorded();
}

// On the live server; the tests that kill or freeze a server run one of their own.
using EngineLive = LiveJackTest;

} // namespace

TEST_F(EngineLive, ATakeOfALiveSineLandsOnTheTape)
{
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
    for (const InputOption& input : engine->availableInputs())
        EXPECT_NE(input.id, "jack:system") << "the hardware is the system default, not an input of its own";
    EXPECT_EQ(engine->currentInputID(), QString("jack:system"));
    EXPECT_EQ(engine->currentInputName(), "system");
    EXPECT_EQ(engine->currentOutputName(), "system");
    EXPECT_EQ(engine->grantedBufferFrames(), 256);

    JackTestClient client(serverName());
    ASSERT_TRUE(client.ok());
    ASSERT_TRUE(client.wire(name));
    client.playSine(kPeriodTone, 0.5f);
    ASSERT_TRUE(hearsInput(*engine));

    auto tape = std::make_shared<SorvTape>(48000.0, 10.0);
    const auto take = engine->transport().startRecording(tape, 0);
    ASSERT_FALSE(take.error);
    const std::int64_t recorded = recordUntil(*engine, *tape, 96000); // two seconds
    EXPECT_GT(recorded, 48000);
    const std::int64_t end = tape->writeEnd();
    ASSERT_GE(end, 96000);

    std::vector<double> left;
    for (std::int64_t f = 6000; f < end - 6000; ++f) // past the fade-in, before the tail
        left.push_back(tape->buffer()[2 * f]);
    EXPECT_GT(shareOfSineWindows(left, kPeriodTone, 48000, 2048, 0.99), 0.9);
    double peak = 0;
    for (double v : left)
        peak = std::max(peak, std::fabs(v));
    EXPECT_NEAR(peak, 0.5, 0.05);
}

TEST_F(EngineLive, PlaybackOfATapeComesOutOfTheOutput)
{
    const std::string name = uniqueClientName();
    auto engine = runningEngine(name);
    ASSERT_EQ(engine->health(), Health::running());

    // Four seconds: long enough that a busy machine's late steps still hear it playing.
    auto tape = std::make_shared<SorvTape>(48000.0, 5.0);
    for (std::int64_t f = 0; f < 192000; ++f)
        tape->buffer()[2 * f] = tape->buffer()[2 * f + 1] = sine(f, kPeriodTone, 48000, 0.4f);
    tape->setWriteEnd(192000);
    QSignalSpy loaded(&engine->transport(), &EngineTransport::tapeLoaded);
    engine->transport().loadTape(tape);
    ASSERT_TRUE(loaded.wait(kPatienceMs));

    JackTestClient client(serverName());
    ASSERT_TRUE(client.ok());
    ASSERT_TRUE(client.wire(name));
    const std::vector<float> heard = hearPlayback(*engine, client, 9600, 24000);
    ASSERT_GE(heard.size(), 24000u);
    std::vector<double> x(heard.begin(), heard.begin() + 24000);
    // Normalised to a peak of 0.95, then soft-clipped: still a clean tone.
    EXPECT_GT(shareOfSineWindows(x, kPeriodTone, 48000, 2048, 0.98), 0.9);
    double peak = 0;
    for (double v : x)
        peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.9);
}

TEST(EngineOnItsOwnServer, KillingTheServerMidTakeKeepsTheTakeReportsItAndRecovers)
{
    JackServer server("sorv-engine-kill-" + std::to_string(::getpid()));
    ASSERT_TRUE(server.start()) << server.failure();
    ServerEnv env(server.name());
    auto engine = runningEngine(uniqueClientName());
    ASSERT_EQ(engine->health(), Health::running());
    QSignalSpy interrupted(engine.get(), &SorvAudioEngine::recordingInterrupted);

    auto tape = std::make_shared<SorvTape>(48000.0, 10.0);
    ASSERT_FALSE(engine->transport().startRecording(tape, 0).error);
    ASSERT_TRUE(waitUntil([&] { return tape->writeEnd() > 24000; }, kPatienceMs));

    server.kill();
    ASSERT_TRUE(waitUntil([&] { return interrupted.count() > 0; }, kPatienceMs));
    EXPECT_EQ(interrupted.count(), 1);
    EXPECT_FALSE(engine->transport().isRecording());
    const std::int64_t kept = tape->writeEnd();
    EXPECT_GT(kept, 24000);
    // The screen says the server went away.
    EXPECT_TRUE(waitUntil([&] { return engine->health() == Health::down(StartFailure::serverGone); }, kPatienceMs))
        << engine->health().text().toStdString();

    ASSERT_TRUE(server.start()) << server.failure();
    ASSERT_TRUE(waitUntil([&] { return engine->health() == Health::running(); }, kPatienceMs))
        << engine->health().text().toStdString();
    const std::uint64_t passes = engine->renderCore().renderPasses();
    ASSERT_TRUE(waitUntil([&] { return engine->renderCore().renderPasses() > passes + 20; }, kPatienceMs));
    EXPECT_EQ(tape->writeEnd(), kept); // what was recorded stays

    // The new server's sound reaches a new take.
    JackTestClient client(server.name());
    ASSERT_TRUE(client.ok());
    ASSERT_TRUE(client.wire(engine->setup().clientName));
    client.playSine(kHigherPeriodTone, 0.5f);
    ASSERT_TRUE(hearsInput(*engine));
    EXPECT_TRUE(recordsTheSine(*engine, kHigherPeriodTone));
}

// Launched with no server: the engine says it waits for one (not that the audio won't start),
// what libjack and libasound say at every look goes to the log once each, none of it to standard
// error, and the engine starts by itself once a server answers.
TEST(EngineOnItsOwnServer, WithNoServerAtLaunchItWaitsForOneQuietlyAndStartsWhenOneAnswers)
{
    JackServer server("sorv-engine-late-" + std::to_string(::getpid()));
    ServerEnv env(server.name());
    CapturedOutput captured;
    auto engine = std::make_unique<SorvAudioEngine>(nullptr, makeSystemAudioDevice(nullptr));
    engine->setDeviceClientName(uniqueClientName());
    engine->start();
    const bool waits = waitUntil([&] { return engine->health() == Health::waitingForServer(); }, kPatienceMs);
    const bool neverDown = !waitUntil([&] { return engine->health().isDown(); }, 8000); // past the retries
    const auto [out, err] = captured.release();
    ASSERT_TRUE(waits) << engine->health().text().toStdString();
    EXPECT_TRUE(neverDown) << engine->health().text().toStdString();
    EXPECT_NE(out.find("engine.waiting  no audio server answers"), std::string::npos) << out;
    EXPECT_EQ(err.find("ALSA lib"), std::string::npos) << err;
    EXPECT_EQ(err.find("Cannot connect"), std::string::npos) << err;
    // Each of the libraries' lines once, however many looks there were.
    std::set<std::string> lines;
    std::istringstream logged(out);
    for (std::string line; std::getline(logged, line);) {
        if (const auto at = line.find("alsa.error"); at != std::string::npos) {
            EXPECT_TRUE(lines.insert(line.substr(at)).second) << "logged again: " << line;
        }
    }

    ASSERT_TRUE(server.start()) << server.failure();
    EXPECT_TRUE(waitUntil([&] { return engine->health() == Health::running(); }, kPatienceMs))
        << engine->health().text().toStdString();
}

TEST(EngineOnItsOwnServer, TheLongestPeriodJackOffersRecordsAndPlaysWithoutAStall)
{
    // 8192 frames, twice the longest piece the engine renders at once.
    JackServer server("sorv-engine-long-" + std::to_string(::getpid()), 8192);
    ASSERT_TRUE(server.start()) << server.failure();
    ServerEnv env(server.name());
    CapturedOutput captured;
    SineIntoEngine live(server.name());
    ASSERT_TRUE(live.ready);
    SorvAudioEngine& engine = *live.engine;
    ASSERT_EQ(engine.grantedBufferFrames(), 8192);
    ASSERT_TRUE(hearsInput(engine));

    auto tape = std::make_shared<SorvTape>(48000.0, 10.0);
    ASSERT_FALSE(engine.transport().startRecording(tape, 0).error);
    ASSERT_GT(recordUntil(engine, *tape, 3 * 48000), 0);
    std::vector<double> recorded;
    for (std::int64_t f = 6000; f < tape->writeEnd() - 6000; ++f)
        recorded.push_back(tape->buffer()[2 * f]);
    EXPECT_GT(shareOfSineWindows(recorded, kPeriodTone, 48000, 2048, 0.99), 0.9);

    QSignalSpy loaded(&engine.transport(), &EngineTransport::tapeLoaded);
    engine.transport().loadTape(tape);
    ASSERT_TRUE(loaded.wait(kPatienceMs));
    live.client.silence();
    const std::vector<float> heard = hearPlayback(engine, live.client, 8192, 48000);
    ASSERT_GE(heard.size(), 48000u);
    std::vector<double> played(heard.begin(), heard.begin() + 48000);
    EXPECT_GT(shareOfSineWindows(played, kPeriodTone, 48000, 2048, 0.98), 0.9);
    EXPECT_EQ(engine.health(), Health::running());
    const std::string log = captured.releaseOut();
    EXPECT_EQ(log.find("engine.stalled"), std::string::npos) << log;
}

TEST(EngineOnItsOwnServer, AServerPausedMidTakeLeavesOneTakeThatGoesOnAndLogsTheGap)
{
    JackServer server("sorv-engine-pause-" + std::to_string(::getpid()));
    ASSERT_TRUE(server.start()) << server.failure();
    ServerEnv env(server.name());
    SineIntoEngine live(server.name());
    ASSERT_TRUE(live.ready);
    SorvAudioEngine* engine = live.engine.get();
    QSignalSpy interrupted(engine, &SorvAudioEngine::recordingInterrupted);

    auto tape = std::make_shared<SorvTape>(48000.0, 20.0);
    CapturedOutput captured;
    ASSERT_FALSE(engine->transport().startRecording(tape, 0).error);
    ASSERT_TRUE(waitUntil([&] { return tape->writeEnd() > 24000; }, kPatienceMs));
    // The hiccup: the server frozen for a second, as a machine too busy to run it would leave it.
    ASSERT_TRUE(server.pause());
    spin(1000);
    const std::int64_t frozenAt = tape->writeEnd();
    ASSERT_TRUE(server.resume());
    // The take goes on when the server does.
    const bool wentOn = waitUntil([&] { return tape->writeEnd() > frozenAt + 48000; }, kPatienceMs);
    const bool stillRecording = engine->transport().isRecording();
    engine->transport().stopRecording();
    renderTwoMoreBlocks(*engine);
    const std::string log = captured.releaseOut();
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
    EXPECT_GT(shareOfSineWindows(after, kPeriodTone, 48000, 2048, 0.99), 0.9);
}

TEST_F(EngineLive, ACallbackThatStopsWhileTheServerRunsOnIsStillAStall)
{
    auto engine = runningEngine(uniqueClientName());
    ASSERT_EQ(engine->health(), Health::running());
    QSignalSpy interrupted(engine.get(), &SorvAudioEngine::recordingInterrupted);
    auto tape = std::make_shared<SorvTape>(48000.0, 20.0);
    ASSERT_FALSE(engine->transport().startRecording(tape, 0).error);
    ASSERT_TRUE(waitUntil([&] { return tape->writeEnd() > 24000; }, kPatienceMs));

    CapturedOutput captured;
    // The engine's render stops counting while the server goes on cycling.
    engine->renderCore().setAlive(false);
    const bool cut = waitUntil([&] { return interrupted.count() > 0; }, kPatienceMs);
    const bool recovered =
        waitUntil([&] { return engine->health() == Health::running() && engine->renderCore().alive(); }, kPatienceMs);
    const std::string log = captured.releaseOut();
    ASSERT_TRUE(cut) << log;
    EXPECT_FALSE(engine->transport().isRecording());
    EXPECT_NE(log.find("engine.stalled  no render mid-take — rebuilding"), std::string::npos) << log;
    EXPECT_EQ(log.find("engine.paused"), std::string::npos) << log;
    EXPECT_TRUE(recovered) << engine->health().text().toStdString();
}

// The app comes to the front while a busy machine holds the engine's cycle back: the client that
// feeds the engine takes 0.35 s over one cycle while the server runs on, so the engine's first look
// at the stream finds it behind the server. The stream is late, not stalled: the take goes on,
// with nothing rebuilt.
TEST_F(EngineLive, AStreamHeldBackAsTheAppComesToTheFrontIsLateNotStalled)
{
    SineIntoEngine live(serverName());
    ASSERT_TRUE(live.ready);
    SorvAudioEngine* engine = live.engine.get();
    QSignalSpy interrupted(engine, &SorvAudioEngine::recordingInterrupted);
    auto tape = std::make_shared<SorvTape>(48000.0, 30.0);
    ASSERT_FALSE(engine->transport().startRecording(tape, 0).error);
    ASSERT_TRUE(waitUntil([&] { return tape->writeEnd() > 24000; }, kPatienceMs));

    CapturedOutput captured;
    live.client.stallOnce(350);
    engine->handleApplicationActive();
    // The engine looks at the stream 0.3 s after coming to the front, and again 0.5 s later when
    // it found the stream late: both are due before this timer.
    bool looked = false;
    QTimer::singleShot(1000, [&] { looked = true; });
    const std::int64_t heldAt = tape->writeEnd();
    const bool settled = waitUntil(
        [&] { return interrupted.count() > 0 || (looked && tape->writeEnd() > heldAt + 48000); }, kPatienceMs);
    const bool stillRecording = engine->transport().isRecording();
    engine->transport().stopRecording();
    renderTwoMoreBlocks(*engine);
    const std::string log = captured.releaseOut();
    ASSERT_TRUE(settled) << log;
    EXPECT_EQ(interrupted.count(), 0) << log;
    EXPECT_TRUE(stillRecording) << log;
    EXPECT_EQ(log.find("engine.stalled"), std::string::npos) << log;
}

TEST_F(EngineLive, AUsersConnectionSurvivesThreeScreensInARow)
{
    const std::string name = uniqueClientName();
    auto jack = std::make_shared<JackClient>(name, JackClient::rememberingNothing());
    ASSERT_TRUE(jack->open());
    JackTestClient client(serverName());
    ASSERT_TRUE(client.ok());
    ASSERT_TRUE(client.wire(name));
    client.playSine(kPeriodTone, 0.5f);
    for (int screen = 0; screen < 3; ++screen) {
        auto engine = runningEngine(name, jack);
        ASSERT_EQ(engine->health(), Health::running());
        ASSERT_TRUE(hearsInput(*engine)) << "screen " << screen;
        EXPECT_TRUE(recordsTheSine(*engine, kPeriodTone)) << "screen " << screen;
        engine.reset();
        EXPECT_TRUE(client.connected(client.portName("out_1"), name + ":inport 0")) << "screen " << screen;
        EXPECT_TRUE(client.connected(name + ":outport 0", client.portName("in_1")));
    }
}

TEST_F(EngineLive, ABufferSizeChangeKeepsRecordingAndPlayingWithEveryConnection)
{
    const std::string name = uniqueClientName();
    auto engine = runningEngine(name);
    ASSERT_EQ(engine->health(), Health::running());
    JackTestClient client(serverName());
    ASSERT_TRUE(client.ok());
    ASSERT_TRUE(client.wire(name));
    client.playSine(kPeriodTone, 0.5f);
    ASSERT_TRUE(hearsInput(*engine));
    const auto wired = [&] {
        return client.connected(client.portName("out_1"), name + ":inport 0") &&
               client.connected(name + ":outport 0", client.portName("in_1")) &&
               client.connected(name + ":inport 0", "system:capture_1");
    };
    QSignalSpy interrupted(engine.get(), &SorvAudioEngine::recordingInterrupted);

    // While recording.
    auto tape = std::make_shared<SorvTape>(48000.0, 20.0);
    ASSERT_FALSE(engine->transport().startRecording(tape, 0).error);
    ASSERT_TRUE(waitUntil([&] { return tape->writeEnd() >= 33600; }, kPatienceMs)); // 0.7 s at 256
    ASSERT_TRUE(client.setBufferSize(512));
    ASSERT_TRUE(waitUntil([&] { return engine->grantedBufferFrames() == 512; }, kPatienceMs));
    const std::int64_t changedAt = tape->writeEnd();
    ASSERT_TRUE(waitUntil([&] { return tape->writeEnd() >= changedAt + 72000; }, kPatienceMs)); // 1.5 s at 512
    EXPECT_TRUE(engine->transport().isRecording());
    EXPECT_EQ(engine->health(), Health::running());
    EXPECT_TRUE(wired());
    engine->transport().stopRecording();
    renderTwoMoreBlocks(*engine);
    const std::int64_t end = tape->writeEnd();
    EXPECT_GT(end, 48000 * 2);
    std::vector<double> left;
    for (std::int64_t f = 6000; f < end - 6000; ++f)
        left.push_back(tape->buffer()[2 * f]);
    EXPECT_GT(shareOfSineWindows(left, kPeriodTone, 48000, 2048, 0.99), 0.9) << "no gap where the period changed";

    // While playing: from 0.2 s into the tape the period goes back to 256, and half a second of
    // the output is heard after that.
    QSignalSpy loaded(&engine->transport(), &EngineTransport::tapeLoaded);
    engine->transport().loadTape(tape);
    ASSERT_TRUE(loaded.wait(kPatienceMs));
    client.silence();
    engine->transport().play(0);
    ASSERT_TRUE(waitUntil([&] { return engine->renderCore().playPosition() >= 9600; }, kPatienceMs));
    ASSERT_TRUE(client.setBufferSize(256));
    ASSERT_TRUE(waitUntil([&] { return engine->grantedBufferFrames() == 256; }, kPatienceMs));
    client.startRecording();
    ASSERT_TRUE(waitUntil([&] { return client.recordedFrames() >= 24000; }, kPatienceMs));
    client.stopRecording();
    EXPECT_TRUE(engine->transport().isPlaying());
    EXPECT_EQ(engine->grantedBufferFrames(), 256);
    EXPECT_TRUE(wired());
    const std::vector<float> heard = client.recorded();
    ASSERT_GE(heard.size(), 24000u);
    std::vector<double> x(heard.begin(), heard.begin() + 24000);
    EXPECT_GT(shareOfSineWindows(x, kPeriodTone, 48000, 2048, 0.98), 0.9);
    EXPECT_EQ(interrupted.count(), 0);
}

TEST_F(EngineLive, AnXrunShowsInTheEngine)
{
    auto engine = runningEngine(uniqueClientName());
    ASSERT_EQ(engine->health(), Health::running());
    QSignalSpy xruns(engine.get(), &SorvAudioEngine::xrunsChanged);
    JackTestClient client(serverName());
    ASSERT_TRUE(client.ok());
    // Once the client runs in the server's cycles, its stall holds a whole cycle up.
    ASSERT_TRUE(waitUntil([&] { return client.cycles() >= 2; }, kPatienceMs));
    client.stallOnce(100);
    ASSERT_TRUE(waitUntil([&] { return engine->xruns() > 0; }, kPatienceMs));
    EXPECT_GE(xruns.count(), 1);
    EXPECT_EQ(engine->health(), Health::running());
}
