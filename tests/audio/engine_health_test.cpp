// Health and recovery with a fault-injecting device: start retries, stalls, interruptions.
#include "engine_harness.h"
#include "audio/engine_runner.h"
#include "audio/engine_ui_timer.h"
#include "event_wait.h"
#include "support/captured_output.h"
#include "support/patience.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

using namespace sorv;
using namespace sorv::test;

namespace {

// Runs the engine on a fake device that can refuse opens, stop rendering, report xruns or send
// interruption events, and checks how the engine's health, log, takes and saved effects respond.
// Test and device talk through one shared state: the test sets faults there and reads back the
// number of opens. The engine opens the device off the test's thread, so results are awaited with
// the event loop running instead of being read straight after a call. Faults meant for the first
// open have to be set before the engine is started.
struct HealthHarness {
    std::shared_ptr<FakeAudioDevice::Shared> shared = std::make_shared<FakeAudioDevice::Shared>();
    FakeAudioDevice* device = nullptr;
    std::unique_ptr<SorvAudioEngine> engine;

    // With `rendering` false the device opens but delivers no blocks, which the engine sees as a
    // stall. The engine owns the fake; `device` is a plain pointer to it, usable only while the
    // engine lives.
    explicit HealthHarness(bool rendering = true)
    {
        shared->autoRender = rendering;
        auto fake = std::make_unique<FakeAudioDevice>(shared);
        device = fake.get();
        engine = std::make_unique<SorvAudioEngine>(nullptr, std::move(fake));
    }
    // Queues `count` results for the next opens to return one by one; once they are used up, opens
    // succeed. The lock is needed because an open on another thread may be reading the queue.
    void failOpens(int count, AudioDeviceStatus status)
    {
        std::lock_guard lock(shared->mutex);
        for (int i = 0; i < count; ++i)
            shared->openStatuses.push_back(status);
    }
    bool is(Health h) const { return engine->health() == h; }
};

// Notes what the engine asks of its persistence, and how the engine stood when it restored the
// effect chain.
struct PersistenceLog final : EnginePersistence {
    std::vector<std::string> calls;
    bool runningAtRestore = false;
    double rateAtRestore = 0;

    void loadSettings(SorvAudioEngine&) override { calls.push_back("loadSettings"); }
    void saveSettings(SorvAudioEngine&) override { calls.push_back("saveSettings"); }
    void restoreFX(SorvAudioEngine& engine) override
    {
        calls.push_back("restoreFX");
        // Read inside the callback, since the engine's state may have moved on by the time the
        // test looks.
        runningAtRestore = engine.engineRunning();
        rateAtRestore = engine.sampleRate();
    }
    void saveFXChain(SorvAudioEngine&) override { calls.push_back("saveFXChain"); }
    void applyNewerSharedPatch(SorvAudioEngine&) override { calls.push_back("applyNewerSharedPatch"); }
};

} // namespace

TEST(EngineHealth, SixFailedStartsGoDownByTheirStatusThenAUserRetryRecovers)
{
    struct Case {
        AudioDeviceStatus status;
        Health expected;
    };
    for (const Case& c : {Case{AudioDeviceStatus::busy, Health::down(StartFailure::busy)},
                          Case{AudioDeviceStatus::failed, Health::down(StartFailure::failed)}}) {
        HealthHarness h;
        // Six failures use up one start: the first try and its five retries. The queue is then
        // empty, so the user's later start succeeds as the seventh open.
        h.failOpens(6, c.status);
        QElapsedTimer clock;
        clock.start();
        h.engine->start();
        ASSERT_TRUE(waitUntil([&] { return h.is(Health::retrying()); }, kPatienceMs));
        ASSERT_TRUE(waitUntil([&] { return h.is(c.expected); }, kPatienceMs)) << h.engine->health().text().toStdString();
        EXPECT_GE(clock.elapsed(), 4000); // retry waits of 0.3 + 0.6 + 0.9 + 1.2 + 1.5 s
        EXPECT_EQ(h.shared->opens.load(), 6);
        EXPECT_FALSE(h.engine->engineRunning());

        h.engine->start();
        ASSERT_TRUE(waitUntil([&] { return h.is(Health::running()); }, kPatienceMs));
        ASSERT_TRUE(throughTimersDueIn(2 * EngineUITimer::watchMs)); // rendering: no look finds a stall
        EXPECT_TRUE(h.is(Health::running()));
        EXPECT_EQ(h.shared->opens.load(), 7);
    }
}

TEST(EngineHealth, AnOpenThatFailsIsLoggedAsASessionFailureWithTheDevicesError)
{
    HealthHarness h;
    h.failOpens(1, AudioDeviceStatus::busy);
    CapturedOutput captured;
    h.engine->start();
    const bool running = waitUntil([&] { return h.is(Health::running()); }, 5000);
    const std::string log = captured.releaseOut();
    ASSERT_TRUE(running);
    const std::string line = "engine.session.fail  fake: the device refused to open (busy)";
    const auto at = log.find(line);
    EXPECT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find("engine.session.fail", at + line.size()), std::string::npos) << "the second open succeeded";
}

// A server that runs on but starves the stream (slow, not gone): three quick rebuilds, then the
// engine is down and says why, and keeps trying by itself, each try logged, until the stream
// renders again, with no one pressing RETRY.
TEST(EngineHealth, RepeatedStallsRebuildThreeTimesThenKeepTryingUntilTheStreamRendersAgain)
{
    // The stream opens without error but renders nothing, so the failures here come from the
    // missing blocks and not from a refused open.
    HealthHarness h(false);
    CapturedOutput captured;
    h.engine->start();
    // Running is reported once the stream is open, even though no block has rendered.
    ASSERT_TRUE(waitUntil([&] { return h.is(Health::running()); }, kPatienceMs));
    ASSERT_TRUE(waitUntil([&] { return h.is(Health::down(StartFailure::starved)); }, kPatienceMs))
        << h.engine->health().text().toStdString();
    EXPECT_EQ(h.shared->opens.load(), 4); // the first start and three rebuilds
    EXPECT_FALSE(h.engine->engineRunning());

    // Two tries of its own, the second after a longer wait.
    ASSERT_TRUE(waitUntil([&] { return h.shared->opens.load() >= 6; }, kPatienceMs)) << "it tries again by itself";
    h.shared->autoRender = true; // the server comes round
    ASSERT_TRUE(waitUntil([&] { return h.is(Health::running()); }, kPatienceMs));
    ASSERT_TRUE(throughTimersDueIn(2 * EngineUITimer::watchMs)); // rendering: no look finds a stall
    EXPECT_TRUE(h.is(Health::running()));
    const std::string log = captured.releaseOut();
    // Open 4 was the third rebuild; after 2 s came open 5, the fourth rebuild, and after 4 s more
    // open 6, so both waits had been logged before the stream was allowed to render.
    EXPECT_NE(log.find("rebuilt 3× with no render, trying again in 2 s"), std::string::npos) << log;
    EXPECT_NE(log.find("rebuilt 4× with no render, trying again in 4 s"), std::string::npos) << log;
}

// A server that runs late block after block: the log says so once, not every second (the
// summaries come every ten seconds: repeated_event_log_test).
TEST(EngineHealth, XrunsThatKeepComingAreLoggedOnceNotEverySecond)
{
    HealthHarness h;
    h.shared->xrunEveryBlock = true;
    CapturedOutput captured;
    h.engine->start();
    ASSERT_TRUE(waitUntil([&] { return h.is(Health::running()); }, kPatienceMs));
    ASSERT_TRUE(waitUntil([&] { return h.engine->xruns() > 0; }, kPatienceMs));
    // The count must rise past this during the wait, which shows that xruns went on arriving while
    // the log stayed quiet.
    const auto first = h.engine->xruns();
    QElapsedTimer clock;
    clock.start();
    // Three and a half seconds of late blocks, as the engine counts them.
    ASSERT_TRUE(waitUntil([&] { return clock.elapsed() > 3500 && h.engine->xruns() > first; }, kPatienceMs));
    const std::string log = captured.releaseOut();
    std::size_t lines = 0;
    // Stepping one character past each match finds the next one; a line every second would have
    // added about three in 3.5 s.
    for (auto at = log.find("engine.xrun"); at != std::string::npos; at = log.find("engine.xrun", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << log;
}

TEST(EngineHealth, AStallMidTakeAnnouncesTheInterruptionBeforeStoppingTheTake)
{
    HealthHarness h;
    h.engine->start();
    ASSERT_TRUE(waitUntil([&] { return h.is(Health::running()); }, kPatienceMs));
    // Health can turn to running before the first block, so a render pass is awaited to have the
    // take begin on a stream that really renders.
    ASSERT_TRUE(waitUntil([&] { return h.engine->renderCore().renderPasses() > 0; }, kPatienceMs));
    ASSERT_FALSE(h.engine->transport().startRecording().error);
    // Gets one entry per announcement, telling whether the take was still recording at that
    // moment. Comparing it with a single true checks both the order and that there was just one
    // announcement.
    std::vector<bool> recordingWhenAnnounced;
    QObject::connect(h.engine.get(), &SorvAudioEngine::recordingInterrupted, h.engine.get(),
                     [&] { recordingWhenAnnounced.push_back(h.engine->transport().isRecording()); });
    h.shared->autoRender = false;
    ASSERT_TRUE(waitUntil([&] { return !recordingWhenAnnounced.empty(); }, kPatienceMs));
    EXPECT_EQ(recordingWhenAnnounced, std::vector<bool>{true});
    EXPECT_FALSE(h.engine->transport().isRecording());
    h.shared->autoRender = true; // the rebuild renders again
    ASSERT_TRUE(waitUntil([&] { return h.is(Health::running()); }, kPatienceMs));
}

TEST(EngineHealth, AnInterruptionTearsDownAndItsEndRestarts)
{
    HealthHarness h;
    h.engine->start();
    ASSERT_TRUE(waitUntil([&] { return h.is(Health::running()); }, kPatienceMs));
    ASSERT_TRUE(waitUntil([&] { return h.engine->renderCore().renderPasses() > 0; }, kPatienceMs));
    ASSERT_FALSE(h.engine->transport().startRecording().error);
    int interrupted = 0;
    QObject::connect(h.engine.get(), &SorvAudioEngine::recordingInterrupted, h.engine.get(), [&] { ++interrupted; });

    h.device->sendEvent(AudioDeviceEvent::interruptionBegan);
    ASSERT_TRUE(waitUntil([&] { return h.is(Health::down(StartFailure::busy)); }, kPatienceMs));
    EXPECT_EQ(interrupted, 1);
    EXPECT_FALSE(h.engine->transport().isRecording());
    EXPECT_FALSE(h.engine->engineRunning());

    h.device->sendEvent(AudioDeviceEvent::interruptionEnded);
    ASSERT_TRUE(waitUntil([&] { return h.is(Health::running()); }, kPatienceMs));
    EXPECT_EQ(h.shared->opens.load(), 2);

    // Losing the device we opened rebuilds the stream.
    h.device->sendEvent(AudioDeviceEvent::oldDeviceUnavailable);
    // The open count is awaited first, because `engineRunning()` may still be true for the old
    // stream just after the event.
    ASSERT_TRUE(waitUntil([&] { return h.shared->opens.load() == 3; }, kPatienceMs));
    ASSERT_TRUE(waitUntil([&] { return h.engine->engineRunning(); }, kPatienceMs));
}

TEST(EngineHealth, ARetryScheduledBeforeShutdownDoesNothing)
{
    HealthHarness h;
    // Only one failure is queued, so a retry that still fired would succeed and show up as a
    // second open and a running engine.
    h.failOpens(1, AudioDeviceStatus::busy);
    h.engine->start();
    ASSERT_TRUE(waitUntil([&] { return h.is(Health::retrying()); }, kPatienceMs));
    h.engine->shutdown();
    EXPECT_TRUE(h.is(Health::idle()));
    ASSERT_TRUE(throughTimersDueIn(EngineRunner::kStartRetryStepMs)); // past the first retry's time
    EXPECT_EQ(h.shared->opens.load(), 1);
    EXPECT_TRUE(h.is(Health::idle()));
}

TEST(EngineHealth, TheDeviceReopensAtTheTapesRateWhereItCanChoose)
{
    HealthHarness h;
    h.shared->canChooseRate = true;
    h.engine->start();
    ASSERT_TRUE(waitUntil([&] { return h.engine->engineRunning(); }, kPatienceMs));
    EXPECT_EQ(h.engine->sampleRate(), 48000);
    h.engine->transport().loadTape(std::make_shared<SorvTape>(44100.0, 2.0));
    // Rate and running state are checked together because the change goes through a reopen, during
    // which the engine may be stopped or still at the old rate.
    ASSERT_TRUE(waitUntil([&] { return h.engine->sampleRate() == 44100 && h.engine->engineRunning(); }, kPatienceMs));
    EXPECT_EQ(h.device->lastConfig().preferredRate, 44100u);
}

TEST(EngineHealth, WarmingUpOnASlowDeviceLeavesTheGUIThreadFreeAndRestoresEffectsOnceItRuns)
{
    auto shared = std::make_shared<FakeAudioDevice::Shared>();
    shared->sampleRate = 44100;
    shared->autoRender = true;
    std::promise<void> letOpen;
    // The open blocks on this future until the promise is fulfilled, which plays the part of a
    // slow device.
    shared->openGate = letOpen.get_future().share();
    auto persistence = std::make_unique<PersistenceLog>();
    PersistenceLog* log = persistence.get();
    SorvAudioEngine engine(std::move(persistence), std::make_unique<FakeAudioDevice>(shared));
    QSignalSpy healthChanges(&engine, &SorvAudioEngine::healthChanged);

    engine.start();
    // start() came back while the device still hangs in its open, and the event loop runs.
    ASSERT_TRUE(waitUntil([&] { return shared->opening.load(); }, kPatienceMs));
    bool timerFired = false;
    // A zero timer fires only from the event loop, so it shows that the loop turns while the open
    // is blocked; the `opening` flag checked afterwards confirms that the open had not ended
    // meanwhile.
    QTimer::singleShot(0, [&] { timerFired = true; });
    ASSERT_TRUE(waitUntil([&] { return timerFired; }, kPatienceMs));
    EXPECT_TRUE(shared->opening.load());
    EXPECT_EQ(engine.health(), Health::idle());
    EXPECT_EQ(log->calls, std::vector<std::string>{"loadSettings"});

    letOpen.set_value();
    ASSERT_TRUE(waitUntil([&] { return engine.health() == Health::running(); }, kPatienceMs));
    EXPECT_EQ(healthChanges.count(), 1);
    // The effects may be restored after the health change is seen, so they get a wait of their
    // own.
    ASSERT_TRUE(waitUntil([&] { return log->calls.size() == 2; }, kPatienceMs));
    EXPECT_EQ(log->calls.back(), "restoreFX");
    EXPECT_TRUE(log->runningAtRestore);
    EXPECT_EQ(log->rateAtRestore, 44100);
    EXPECT_EQ(shared->opens.load(), 1);

    // A second warm-up of a running engine does nothing.
    engine.start();
    EXPECT_EQ(shared->opens.load(), 1);
    EXPECT_EQ(log->calls.size(), 2u);

    engine.handleApplicationActive();
    EXPECT_EQ(log->calls.back(), "applyNewerSharedPatch");
}

TEST(EngineHealth, AWarmUpWhoseFirstOpenFailsRestoresTheEffectsOnceTheRetryRunsAtTheDevicesRate)
{
    auto shared = std::make_shared<FakeAudioDevice::Shared>();
    // Differs from the 48000 the fake reports when no rate is set, so effects restored before the
    // device's own rate is known would be caught.
    shared->sampleRate = 44100;
    shared->autoRender = true;
    // Pushed without the mutex because no engine exists yet to open the device.
    shared->openStatuses.push_back(AudioDeviceStatus::busy);
    auto persistence = std::make_unique<PersistenceLog>();
    PersistenceLog* log = persistence.get();
    SorvAudioEngine engine(std::move(persistence), std::make_unique<FakeAudioDevice>(shared));

    engine.start();
    ASSERT_TRUE(waitUntil([&] { return engine.health() == Health::running(); }, kPatienceMs));
    ASSERT_TRUE(waitUntil([&] { return log->calls.size() == 2; }, kPatienceMs));
    EXPECT_EQ(log->calls.back(), "restoreFX");
    EXPECT_TRUE(log->runningAtRestore);
    EXPECT_EQ(log->rateAtRestore, 44100);
    EXPECT_EQ(shared->opens.load(), 2);
}

TEST(EngineHealth, AShutdownWhileTheDeviceOpensWinsAndALaterWarmUpStartsAfresh)
{
    auto shared = std::make_shared<FakeAudioDevice::Shared>();
    shared->autoRender = true;
    std::promise<void> letOpen;
    shared->openGate = letOpen.get_future().share();
    auto persistence = std::make_unique<PersistenceLog>();
    PersistenceLog* log = persistence.get();
    SorvAudioEngine engine(std::move(persistence), std::make_unique<FakeAudioDevice>(shared));

    engine.start();
    ASSERT_TRUE(waitUntil([&] { return shared->opening.load(); }, kPatienceMs));
    // The gate must be opened before `shutdown()`, which waits for the open on this same thread;
    // the other way round neither would finish.
    letOpen.set_value();
    engine.shutdown(); // waits for the open, then tears the stream down
    // A success posted by the start may still be queued here; delivering it must neither turn the
    // health to running nor restore the effects.
    QCoreApplication::processEvents(); // what the start sent back before the teardown
    EXPECT_EQ(engine.health(), Health::idle());
    EXPECT_FALSE(engine.engineRunning());
    EXPECT_EQ(log->calls, std::vector<std::string>{"loadSettings"});

    // The gate is a shared future that is already fulfilled, so this open passes at once. The call
    // list stopping at two also shows that a second start does not load the settings again.
    engine.start();
    ASSERT_TRUE(waitUntil([&] { return engine.health() == Health::running(); }, kPatienceMs));
    ASSERT_TRUE(waitUntil([&] { return log->calls.size() == 2; }, kPatienceMs));
    EXPECT_EQ(log->calls.back(), "restoreFX");
    EXPECT_EQ(shared->opens.load(), 2);
}
