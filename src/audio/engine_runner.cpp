#include "audio/engine_runner.h"

#include "audio/render_core.h"
#include "platform/base/event_log.h"
#include "platform/threads/thread_handoff.h"

#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>

namespace sorv {

namespace {

double uptime()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A device pause at least this long is logged when rendering resumes; shorter ones are the
// ordinary space between the ticks of a long block.
constexpr double kAudiblePause = 0.25;
// How long after coming to the front the stream is looked at, and how long a stream the device
// ran on without is given before it counts as stalled (the heartbeat's allowance).
constexpr int kForegroundLookMs = 300;
constexpr int kLateStreamMs = 500;

// Whether a device's cycle clock read the same twice: the device ran no cycle in between.
bool stoodStill(const std::optional<std::uint32_t>& mark, const std::optional<std::uint32_t>& clock)
{
    return mark && clock && *mark == *clock;
}

std::string secondsText(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", seconds);
    return text;
}

RepeatedEventLog::Write logAs(const char* event)
{
    return [event](const std::string& detail) { perfLog(event, detail); };
}

// A server that keeps running late: how many more xruns, and the count so far (`count`).
RepeatedEventLog::Wording xrunWording(const std::uint64_t& count)
{
    return {[&count](const RepeatedEventLog::Tally& since) {
                return "count=" + std::to_string(count) + ", " + std::to_string(std::uint64_t(since.amount)) +
                       " more in the last " + secondsText(since.seconds) + " s";
            },
            [&count](const RepeatedEventLog::Tally& whole) {
                return "count=" + std::to_string(count) + ", over: " + std::to_string(std::uint64_t(whole.amount)) +
                       " in " + secondsText(whole.seconds) + " s";
            }};
}

// A server starved of the processor, pausing again and again: the pauses and their length.
RepeatedEventLog::Wording pauseWording()
{
    return {[](const RepeatedEventLog::Tally& since) {
                return std::to_string(since.times) + " more pauses in the last " + secondsText(since.seconds) +
                       " s, " + secondsText(since.amount) + " s without a cycle";
            },
            [](const RepeatedEventLog::Tally& whole) {
                return "over: " + std::to_string(whole.times) + " pauses in " + secondsText(whole.seconds) + " s, " +
                       secondsText(whole.amount) + " s without a cycle";
            }};
}

StartFailure startFailureFor(AudioDeviceStatus status)
{
    return status == AudioDeviceStatus::busy ? StartFailure::busy : StartFailure::failed;
}

} // namespace

EngineRunner::EngineRunner(std::unique_ptr<AudioDevice> device, EngineRenderCore& core, Engine engine, QObject* parent)
    : QObject(parent), device_(std::move(device)), core_(core), engine_(std::move(engine)),
      xrunLog_(xrunWording(xruns_), logAs("engine.xrun")), pauseLog_(pauseWording(), logAs("engine.paused"))
{
    // Device events arrive on the device's threads; act on them on the main thread.
    device_->setEventHandler(
        [this](AudioDeviceEvent event) { callQueued(this, [this, event] { handleDeviceEvent(event); }); });
}

EngineRunner::~EngineRunner()
{
    device_->setEventHandler(nullptr);
    shutdown();
    lifecycleQueue_.sync([] {});
}

bool EngineRunner::unitExists() const
{
    return core_.unitPresent();
}

bool EngineRunner::rendering() const
{
    return core_.renderPasses() != heartbeatMark_.load() || uptime() - heartbeatAt_.load() <= 0.5;
}

// ---- Starts ----

bool EngineRunner::mayStart()
{
    if (renderHung_)
        return false;
    if (!unitExists() && startPending_)
        return false; // a retry is already scheduled
    if (health_.isDown()) {
        startRetries_ = 0;
        stallRebuilds_ = 0;
    }
    return true;
}

void EngineRunner::start()
{
    if (startQueued_ || !mayStart())
        return;
    startQueued_ = true;
    const std::uint64_t shutdowns = shutdowns_;
    lifecycleQueue_.async([this, shutdowns, config = engine_.deviceConfig()] {
        startOnLifecycleQueue(config);
        callQueued(this, [this, shutdowns] {
            if (shutdowns != shutdowns_)
                return; // shut down meanwhile
            startQueued_ = false;
            if (engine_.startFinished)
                engine_.startFinished();
        });
    });
}

bool EngineRunner::startNow()
{
    // A start already queued (a warm-up) goes first: when it failed, its retry is scheduled and
    // this start is refused as well, rather than racing it for the device.
    lifecycleQueue_.sync([] {});
    if (running_)
        return true;
    if (mayStart()) {
        lifecycleQueue_.sync([this, config = engine_.deviceConfig()] { startOnLifecycleQueue(config); });
        if (engine_.startFinished)
            engine_.startFinished();
    }
    return running_;
}

void EngineRunner::queueStart()
{
    lifecycleQueue_.async([this, config = engine_.deviceConfig()] { startOnLifecycleQueue(config); });
}

void EngineRunner::startOnLifecycleQueue(const AudioDeviceConfig& config)
{
    if (renderHung_)
        return; // the device's thread is still in the last render: nothing would ever render
    if (unitExists()) {
        core_.setAlive(true);
        return;
    }
    // The device's own open call is both "session" and "unit" here: its status decides whether a
    // failure is busy.
    const AudioDeviceStatus openStatus = device_->open(config, &EngineRenderCore::renderCallback, &core_);
    if (openStatus != AudioDeviceStatus::ok || !device_->isOpen()) {
        const std::string error = device_->lastError();
        const AudioDeviceStatus failure = openStatus == AudioDeviceStatus::ok ? AudioDeviceStatus::failed : openStatus;
        perfLog("engine.session.fail", error.empty() ? audioDeviceStatusName(failure) : error);
        startFailed(failure);
        return;
    }
    const AudioStreamInfo info = device_->info();
    sampleRate_.store(info.sampleRate > 0 ? info.sampleRate : 48000.0);
    inputChannelCount_.store(info.inputChannels >= 2 ? 2 : 1);
    core_.setDeviceRate(sampleRate_.load());
    core_.setUnitPresent(true);

    core_.zeroEnvelopeAtNextBlock();
    const AudioDeviceStatus startStatus = device_->start();
    if (startStatus == AudioDeviceStatus::ok) {
        heartbeatMark_.store(core_.renderPasses());
        heartbeatAt_.store(uptime());
        stallRestartPending_ = false;
        running_ = true;
        core_.setAlive(true);
        needsResume_ = false;
        startRetries_ = 0;
        startPending_ = false;
        setHealth(Health::running());
        return;
    }
    perfLog("engine.start.fail", std::string(audioDeviceStatusName(startStatus)) + " — retrying");
    core_.setUnitPresent(false);
    device_->close();
    startFailed(startStatus);
}

void EngineRunner::startFailed(AudioDeviceStatus status)
{
    startPending_ = true;
    const std::uint64_t generation = startGen_.load();
    callQueued(this, [this, status, generation] { handleStartFailure(status, generation); });
}

void EngineRunner::handleStartFailure(AudioDeviceStatus status, std::uint64_t generation)
{
    if (unitExists() || startGen_.load() != generation)
        return;
    needsResume_ = true;
    // With no server to answer, the engine waits for one from the first look: the device looks
    // for it by itself and says when one answers (interruptionEnded), which starts the engine.
    const bool noServer = status == AudioDeviceStatus::noServer;
    if (startRetries_ <= 4) {
        const int retries = ++startRetries_;
        startPending_ = true;
        startGen_ = generation + 1;
        setHealth(noServer ? Health::waitingForServer() : Health::retrying());
        QTimer::singleShot(kStartRetryStepMs * retries, this, [this, generation] { retryStart(generation + 1); });
        return;
    }
    startPending_ = false;
    if (noServer) {
        perfLog("engine.waiting", "no audio server answers — the engine starts when one does");
        setHealth(Health::waitingForServer());
        return;
    }
    const StartFailure failure = startFailureFor(status);
    perfLog("engine.down", (startFailureName(failure) + QStringLiteral(" — retries spent")).toStdString());
    setHealth(Health::down(failure));
}

void EngineRunner::retryStart(std::uint64_t generation)
{
    if (startGen_.load() != generation)
        return;
    startPending_ = false;
    if (needsResume_ && !unitExists())
        queueStart();
}

void EngineRunner::setHealth(Health health)
{
    if (QThread::currentThread() == thread()) {
        if (health_ == health)
            return;
        health_ = health;
        emit healthChanged();
        return;
    }
    callQueued(this, [this, health] {
        // A "running" that arrives after the engine stopped again is stale.
        if (health == Health::running() && !running_)
            return;
        setHealth(health);
    });
}

void EngineRunner::kickStart()
{
    if (unitExists() || renderHung_)
        return;
    ++startGen_;
    startPending_ = false;
    stallRebuilds_ = 0;
    needsResume_ = true;
    startRetries_ = 0;
    setHealth(Health::retrying());
    queueStart();
}

// ---- Teardowns (lifecycle thread) ----

void EngineRunner::teardownUnit()
{
    core_.setAlive(false);
    if (unitExists() || device_->isOpen()) {
        device_->close();
        core_.setUnitPresent(false);
        running_ = false;
        noteHungRender();
    }
}

void EngineRunner::noteHungRender()
{
    if (!device_->renderHung() || renderHung_.exchange(true))
        return;
    callQueued(this, [this] {
        const std::string where = engine_.whereRenderHangs ? engine_.whereRenderHangs() : std::string();
        perfLog("engine.render.hung", (where.empty() ? std::string("the render") : where) +
                                          " never came back — the audio stays off until Sorv starts again");
        setHealth(Health::down(StartFailure::renderHung));
    });
}

void EngineRunner::fullTeardown()
{
    teardownUnit();
    ++startGen_;
    startPending_ = false;
    stallRestartPending_ = false;
}

bool EngineRunner::interruptTeardown()
{
    bool wasRunning = running_;
    core_.setAlive(false);
    if (unitExists()) {
        device_->close();
        core_.setUnitPresent(false);
        running_ = false;
        wasRunning = true;
        noteHungRender();
    }
    ++startGen_;
    startPending_ = false;
    return wasRunning;
}

void EngineRunner::teardownForReset()
{
    core_.setAlive(false);
    if (unitExists())
        device_->abandon();
    core_.setUnitPresent(false);
    running_ = false;
    noteHungRender();
}

void EngineRunner::rebuild()
{
    lifecycleQueue_.async([this, config = engine_.deviceConfig()] {
        teardownUnit();
        startOnLifecycleQueue(config);
    });
}

void EngineRunner::shutdown()
{
    needsResume_ = false;
    // A start still on its way is finished by the teardown below; a new one may be asked for.
    ++shutdowns_;
    startQueued_ = false;
    stallRebuilds_ = 0;
    // Not running from now on for every caller (a take, the route readouts), though the device is
    // let go of on the lifecycle thread a moment later.
    running_ = false;
    lifecycleQueue_.async([this] { fullTeardown(); });
    if (!renderHung_)
        setHealth(Health::idle());
}

bool EngineRunner::letGoOfDevice()
{
    shutdown();
    lifecycleQueue_.sync([] {});
    return renderHung_.load();
}

// ---- Stalls ----

void EngineRunner::checkStall(double interval)
{
    const double now = uptime();
    if (const std::uint64_t xruns = core_.xrunBlocks(); xruns != xruns_) {
        const std::uint64_t more = xruns - xruns_;
        xruns_ = xruns;
        xrunLog_.occurred(now, double(more), "count=" + std::to_string(xruns));
        emit xrunsChanged();
    }
    xrunLog_.tick(now);
    pauseLog_.tick(now);
    const double previous = std::exchange(lastTickAt_, now);
    const std::uint64_t passes = core_.renderPasses();
    // Read after the passes: a cycle that begins in between moves the clock together with a pass
    // the next tick sees.
    const std::optional<std::uint32_t> clock = device_->cycleClock();
    if (passes != heartbeatMark_.load()) {
        heartbeatMark_.store(passes);
        heartbeatAt_.store(now);
        heartbeatClock_ = clock;
        endDevicePause(now);
        if (stallRebuilds_ > 0 && now - stallRebuiltAt_ > 2.0)
            stallRebuilds_ = 0;
        return;
    }
    if (now - previous > interval + 0.25) {
        // The ticks themselves were late (a suspended process): not the device's fault.
        heartbeatAt_.store(now);
        heartbeatClock_ = clock;
        return;
    }
    if (stoodStill(heartbeatClock_, clock)) {
        // The device ran no cycle since rendering was last seen (an audio server stopped or
        // starved of the CPU): its pause, not a stalled stream. The take goes on when it does.
        if (devicePausedSince_ < 0)
            devicePausedSince_ = heartbeatAt_.load();
        heartbeatAt_.store(now);
        return;
    }
    if (running_ && unitExists() && !stallRestartPending_ && now - heartbeatAt_.load() > kLateStreamMs / 1000.0)
        stalled(engine_.isRecording() ? QStringLiteral("no render mid-take") : QStringLiteral("no render"));
}

void EngineRunner::endDevicePause(double now)
{
    const double since = std::exchange(devicePausedSince_, -1.0);
    if (since < 0 || now - since < kAudiblePause)
        return;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f", now - since);
    pauseLog_.occurred(now, now - since,
                       "the audio server ran no cycle for " + std::string(seconds) + " s" +
                           (engine_.isRecording() ? " — the take goes on" : ""));
}

void EngineRunner::stalled(const QString& reason)
{
    if (stallRestartPending_)
        return;
    stallRestartPending_ = true;
    stallRebuiltAt_ = uptime();
    devicePausedSince_ = -1;
    if (engine_.isRecording())
        engine_.interruptTake();
    ++stallRebuilds_;
    if (stallRebuilds_ <= kQuickStallRebuilds) {
        perfLog("engine.stalled", (reason + QStringLiteral(" — rebuilding")).toStdString());
        setHealth(Health::retrying());
        rebuild();
        return;
    }
    // A server that runs on but starves the stream (slow, not gone) may come round: the engine
    // stays down between tries, and tries again at a growing interval while nothing else starts it.
    const int delayMs = stallRetryDelayMs(stallRebuilds_ - kQuickStallRebuilds);
    perfLog("engine.stalled", QStringLiteral("%1 — rebuilt %2× with no render, trying again in %3 s")
                                  .arg(reason)
                                  .arg(stallRebuilds_ - 1)
                                  .arg(delayMs / 1000)
                                  .toStdString());
    lifecycleQueue_.sync([this] { teardownUnit(); });
    needsResume_ = true;
    setHealth(Health::down(StartFailure::starved));
    QTimer::singleShot(delayMs, this, [this, generation = startGen_.load()] {
        if (startGen_.load() != generation || !health_.isDown() || !needsResume_ || unitExists() || startQueued_)
            return; // started, shut down or interrupted meanwhile
        setHealth(Health::retrying());
        queueStart();
    });
}

int EngineRunner::stallRetryDelayMs(int tries)
{
    return std::min(kFirstStallRetryMs << std::min(std::max(tries - 1, 0), 8), kLongestStallRetryMs);
}

// ---- Device events ----

void EngineRunner::handleDeviceEvent(AudioDeviceEvent event)
{
    if (event == AudioDeviceEvent::routeChanged) {
        if (engine_.routeChanged)
            engine_.routeChanged();
        return;
    }
    devicePausedSince_ = -1; // whatever pause there was, the device has moved on from it
    switch (event) {
    case AudioDeviceEvent::interruptionBegan:
        handleInterruption(true);
        break;
    case AudioDeviceEvent::serverGone:
        perfLog("engine.server.gone", engine_.isRecording() ? "mid-take — the take so far is kept" : "");
        serverGoneAt_ = uptime();
        handleInterruption(true, StartFailure::serverGone);
        break;
    case AudioDeviceEvent::interruptionEnded:
        logServerBack();
        handleInterruption(false);
        break;
    case AudioDeviceEvent::mediaReset:
        handleMediaServicesReset();
        break;
    case AudioDeviceEvent::oldDeviceUnavailable:
        if (unitExists())
            rebuild();
        break;
    case AudioDeviceEvent::routeChanged:
        break;
    }
}

void EngineRunner::logServerBack()
{
    std::string detail;
    if (serverGoneAt_ >= 0)
        detail = "away for " + secondsText(uptime() - serverGoneAt_) + " s";
    serverGoneAt_ = -1;
    perfLog("engine.server.back", detail);
}

void EngineRunner::handleInterruption(bool began, StartFailure why)
{
    if (began) {
        if (engine_.isRecording())
            engine_.interruptTake();
        bool wasRunning = false;
        lifecycleQueue_.sync([&] { wasRunning = interruptTeardown(); });
        if (wasRunning) {
            needsResume_ = true;
            setHealth(Health::down(why));
        } else if (needsResume_) {
            setHealth(Health::down(why));
        }
        return;
    }
    if (!needsResume_)
        return;
    QTimer::singleShot(150, this, [this] {
        if (needsResume_ && !unitExists()) {
            startRetries_ = 0;
            queueStart();
        }
    });
}

void EngineRunner::handleMediaServicesReset()
{
    const bool wasRunning = running_ || core_.alive();
    lifecycleQueue_.sync([this] { teardownForReset(); });
    startRetries_ = 0;
    if (wasRunning)
        queueStart();
    else
        needsResume_ = true;
}

void EngineRunner::handleApplicationActive()
{
    heartbeatAt_.store(uptime());
    stallRebuilds_ = 0;
    if (!unitExists()) {
        if (needsResume_) {
            startRetries_ = 0;
            queueStart();
        }
        return;
    }
    const std::uint64_t mark = core_.renderPasses();
    const std::optional<std::uint32_t> clock = device_->cycleClock();
    QTimer::singleShot(kForegroundLookMs, this, [this, mark, clock] { afterForegroundCheck(mark, clock, false); });
}

void EngineRunner::afterForegroundCheck(std::uint64_t mark, std::optional<std::uint32_t> clock, bool again)
{
    if (!unitExists() || !running_ || core_.renderPasses() != mark)
        return;
    const std::optional<std::uint32_t> now = device_->cycleClock();
    if (stoodStill(clock, now))
        return; // the device itself paused: the stream goes on when it does
    // The device ran a cycle this stream has not rendered yet. On a busy machine its thread may
    // only be late (held back by a client it waits for, or not run yet): the stream is stalled
    // only when it still renders nothing while the device runs on for as long again as the
    // heartbeat allows.
    if (!again) {
        QTimer::singleShot(kLateStreamMs, this, [this, mark, now] { afterForegroundCheck(mark, now, true); });
        return;
    }
    stalled(QStringLiteral("after foreground"));
}

} // namespace sorv
