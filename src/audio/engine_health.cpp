// Life cycle and health of SorvAudioEngine: start with retries, teardowns, rebuild, stall
// detection, and the reactions to the audio server going away and coming back.
#include "audio/sorv_audio_engine.h"

#include "platform/event_log.h"

#include <QThread>
#include <QTimer>

#include <chrono>

namespace sorv {

namespace {
bool onMainThread(const QObject* object)
{
    return QThread::currentThread() == object->thread();
}
} // namespace

// Seconds on a clock that wall-time changes don't move; only the difference between two readings
// has a meaning.
double SorvAudioEngine::uptime()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void SorvAudioEngine::ensureRunning()
{
    if (engineRunning_)
        return;
    // A plain Linux desktop grants the microphone without asking.
    assign(micPermissionDenied_, false, &SorvAudioEngine::micPermissionDeniedChanged);
    start();
}

// Blocks until the attempt on the lifecycle queue is over. A failure is not returned here: it
// arrives later through handleStartFailure().
void SorvAudioEngine::start()
{
    // A retry is already on its way, so a second attempt would compete with it for the device.
    if (!unitExists() && startPending_)
        return;
    // Down means an earlier run of tries was used up; a fresh request gets the full allowance
    // again.
    if (health_.isDown()) {
        startRetries_ = 0;
        stallRebuilds_ = 0;
    }
    lifecycleQueue_.sync([this] { startOnLifecycleQueue(); });
    startUITimer();
    if (persistence_)
        persistence_->restoreFX(*this);
}

void SorvAudioEngine::startOnLifecycleQueue()
{
    if (unitExists()) {
        core_.alive.store(true, std::memory_order_release);
        return;
    }
    // The device's own open call is both "session" and "unit" here: its status decides whether a
    // failure is busy.
    AudioDeviceConfig config;
    config.inputUID = preferredInputUID.value_or(QString()).toStdString();
    // Clamped before the cast: a stored -1 becomes 16 instead of wrapping to a huge unsigned
    // number.
    config.bufferFrames = static_cast<unsigned>(std::max(preferredBufferFrames, 16));
    config.preferredRate = requestedRate_.load();
    config.clientName = deviceClientName;
    const int openStatus = device_->open(config, &EngineRenderCore::renderCallback, &core_);
    // A zero status is not enough on its own; the device must also report itself open.
    if (openStatus != 0 || !device_->isOpen()) {
        startFailed(startFailureFor(openStatus));
        return;
    }
    const AudioStreamInfo info = device_->info();
    sampleRate_.store(info.sampleRate > 0 ? info.sampleRate : 48000.0);
    // Held to one or two channels: a device reporting 0 counts as 1, one reporting 8 as 2.
    inputChannelCount_.store(info.inputChannels >= 2 ? 2 : 1);
    core_.deviceRate.store(sampleRate_.load());
    core_.unitPresent.store(true, std::memory_order_release);

    // Everything stored up to this point precedes the device's start, so the first render callback
    // already finds it.
    core_.zeroEnvelope.store(true, std::memory_order_release);
    const int startStatus = device_->start();
    if (startStatus == 0) {
        // Restarts the heartbeat here, so the half second in checkStall() runs from this start and
        // not from the last render of an earlier stream.
        heartbeatMark_.store(core_.renderPasses.load());
        heartbeatAt_.store(uptime());
        stallRestartPending_ = false;
        // Must be set before setHealth(): from another thread the "running" is queued, and it is
        // dropped on arrival if this flag is false.
        engineRunning_ = true;
        core_.alive.store(true, std::memory_order_release);
        needsResume_ = false;
        startRetries_ = 0;
        startPending_ = false;
        setHealth(Health::running());
        return;
    }
    perfLog("engine.start.fail", std::to_string(startStatus) + " — retrying");
    core_.unitPresent.store(false, std::memory_order_release);
    device_->close();
    startFailed(startFailureFor(startStatus));
}

// Marks the retry as pending at once, so start() holds back while the failure is still queued. The
// generation travels along to tell whether a kick or teardown came in between.
void SorvAudioEngine::startFailed(StartFailure failure)
{
    startPending_ = true;
    const std::uint64_t generation = startGen_.load();
    QMetaObject::invokeMethod(
        this, [this, failure, generation] { handleStartFailure(failure, generation); }, Qt::QueuedConnection);
}

void SorvAudioEngine::handleStartFailure(StartFailure failure, std::uint64_t generation)
{
    if (unitExists() || startGen_.load() != generation)
        return;
    needsResume_ = true;
    // Counts from 0, so five retries follow the first failure, after 300, 600, 900, 1200 and 1500
    // ms. The sixth failure in a row reports the engine as down.
    if (startRetries_ <= 4) {
        const int retries = ++startRetries_;
        startPending_ = true;
        // The timer carries the new number, so failures and retries of the previous generation no
        // longer match and do nothing.
        startGen_ = generation + 1;
        setHealth(Health::retrying());
        QTimer::singleShot(300 * retries, this, [this, generation] { retryStart(generation + 1); });
        return;
    }
    startPending_ = false;
    perfLog("engine.down", (startFailureName(failure) + QStringLiteral(" — retries spent")).toStdString());
    setHealth(Health::down(failure));
}

void SorvAudioEngine::retryStart(std::uint64_t generation)
{
    if (startGen_.load() != generation)
        return;
    startPending_ = false;
    // shutdown() clears needsResume_, and another path may have started the device while the timer
    // ran; in either case there is nothing to retry.
    if (needsResume_ && !unitExists())
        lifecycleQueue_.sync([this] { startOnLifecycleQueue(); });
}

void SorvAudioEngine::setHealth(Health health)
{
    if (onMainThread(this)) {
        assign(health_, health, &SorvAudioEngine::healthChanged);
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this, health] {
            // A "running" that arrives after the engine stopped again is stale.
            if (health == Health::running() && !engineRunning_)
                return;
            assign(health_, health, &SorvAudioEngine::healthChanged);
        },
        Qt::QueuedConnection);
}

// Starts at once even when a retry is pending, where start() would refuse. Raising the generation
// turns that retry into a no-op, and both the retry and the rebuild counts begin again.
void SorvAudioEngine::kickStart()
{
    if (unitExists())
        return;
    ++startGen_;
    startPending_ = false;
    stallRebuilds_ = 0;
    needsResume_ = true;
    startRetries_ = 0;
    setHealth(Health::retrying());
    lifecycleQueue_.sync([this] { startOnLifecycleQueue(); });
}

// ---- Teardowns (lifecycle queue) ----

void SorvAudioEngine::teardownUnit()
{
    core_.alive.store(false, std::memory_order_release);
    // Either condition is enough, so a device left open without a unit is closed as well.
    if (unitExists() || device_->isOpen()) {
        device_->close();
        core_.unitPresent.store(false, std::memory_order_release);
        engineRunning_ = false;
    }
}

void SorvAudioEngine::fullTeardown()
{
    teardownUnit();
    // Cancels a scheduled retry, which would otherwise reopen the device after the teardown.
    ++startGen_;
    startPending_ = false;
    stallRestartPending_ = false;
    stallRebuilds_ = 0;
}

bool SorvAudioEngine::interruptTeardown()
{
    bool wasRunning = engineRunning_;
    core_.alive.store(false, std::memory_order_release);
    if (unitExists()) {
        device_->close();
        core_.unitPresent.store(false, std::memory_order_release);
        engineRunning_ = false;
        // A unit that exists counts as running even when engineRunning_ was false, so the caller
        // knows to resume it later.
        wasRunning = true;
    }
    ++startGen_;
    startPending_ = false;
    return wasRunning;
}

// Abandons the device where the other teardowns close it. The generation stays as it is, so a
// scheduled retry remains valid.
void SorvAudioEngine::teardownForReset()
{
    core_.alive.store(false, std::memory_order_release);
    if (unitExists())
        device_->abandon();
    core_.unitPresent.store(false, std::memory_order_release);
    engineRunning_ = false;
}

void SorvAudioEngine::rebuild()
{
    lifecycleQueue_.async([this] { rebuildNow(); });
}

void SorvAudioEngine::rebuildNow()
{
    // Uses teardownUnit() and not fullTeardown(), which would zero stallRebuilds_ on each rebuild,
    // so stalled() would never reach its limit.
    teardownUnit();
    startOnLifecycleQueue();
}

void SorvAudioEngine::shutdown()
{
    if (isRecording_)
        stopRecording();
    // Cleared first, so a resume timer that fires after the shutdown finds nothing to resume.
    needsResume_ = false;
    lifecycleQueue_.sync([this] { fullTeardown(); });
    setHealth(Health::idle());
    if (timer_)
        timer_->stop();
    releaseRetired();
}

// ---- Stalls ----

void SorvAudioEngine::checkStall()
{
    const double now = uptime();
    const double previous = std::exchange(lastTickAt_, now);
    const std::uint64_t passes = core_.renderPasses.load();
    if (passes != heartbeatMark_.load()) {
        heartbeatMark_.store(passes);
        heartbeatAt_.store(now);
        // Rendering has to be seen more than 2 s after the last stall before the count is
        // forgiven. A stream that renders briefly after each rebuild and then stops still uses up
        // its tries.
        if (stallRebuilds_ > 0 && now - stallRebuiltAt_ > 2.0)
            stallRebuilds_ = 0;
        return;
    }
    // After a 10 s suspension the heartbeat would look 10 s old and pass for a stall at once;
    // moving it to now gives the device a fresh half second.
    if (now - previous > 0.25) {
        // The ticks themselves were late (a suspended process): not the device's fault.
        heartbeatAt_.store(now);
        return;
    }
    if (engineRunning_ && unitExists() && !stallRestartPending_ && now - heartbeatAt_.load() > 0.5)
        stalled(isRecording_ ? QStringLiteral("no render mid-take") : QStringLiteral("no render"));
}

void SorvAudioEngine::stalled(const QString& reason)
{
    if (stallRestartPending_)
        return;
    // Stays set until a start succeeds or fullTeardown() runs, so later ticks don't pile up
    // rebuilds for the same stall.
    stallRestartPending_ = true;
    stallRebuiltAt_ = uptime();
    if (isRecording_) {
        emit recordingInterrupted();
        // Asked again because a slot connected to the signal may already have stopped the take.
        if (isRecording_)
            stopRecording();
    }
    ++stallRebuilds_;
    // Counted before the test: stalls one to three each rebuild, the fourth gives up.
    if (stallRebuilds_ < 4) {
        perfLog("engine.stalled", (reason + QStringLiteral(" — rebuilding")).toStdString());
        setHealth(Health::retrying());
        rebuild();
        return;
    }
    perfLog("engine.stalled", (reason + QStringLiteral(" — rebuilt 3× with no render, giving up")).toStdString());
    lifecycleQueue_.sync([this] { teardownUnit(); });
    // Lets a return to the foreground or the end of an interruption try again, although no timer
    // does.
    needsResume_ = true;
    setHealth(Health::down(StartFailure::failed));
}

// ---- Device events ----

void SorvAudioEngine::handleDeviceEvent(AudioDeviceEvent event)
{
    switch (event) {
    case AudioDeviceEvent::interruptionBegan:
        handleInterruption(true);
        break;
    case AudioDeviceEvent::interruptionEnded:
        handleInterruption(false);
        break;
    case AudioDeviceEvent::mediaReset:
        handleMediaServicesReset();
        break;
    case AudioDeviceEvent::oldDeviceUnavailable:
        handleRouteChange();
        break;
    }
}

void SorvAudioEngine::handleInterruption(bool began)
{
    if (began) {
        if (isRecording_) {
            emit recordingInterrupted();
            if (isRecording_)
                stopRecording();
        }
        bool wasRunning = false;
        lifecycleQueue_.sync([&] { wasRunning = interruptTeardown(); });
        if (wasRunning) {
            needsResume_ = true;
            setHealth(Health::down(StartFailure::busy));
        } else if (needsResume_) {
            setHealth(Health::down(StartFailure::busy));
        }
        return;
    }
    if (!needsResume_)
        return;
    // Conditions are checked again after the 150 ms, as a shutdown or another start may have come
    // first.
    QTimer::singleShot(150, this, [this] {
        if (needsResume_ && !unitExists()) {
            startRetries_ = 0;
            lifecycleQueue_.sync([this] { startOnLifecycleQueue(); });
        }
    });
}

void SorvAudioEngine::handleMediaServicesReset()
{
    // Read before the teardown, which clears both flags.
    const bool wasRunning = engineRunning_ || core_.alive.load();
    lifecycleQueue_.sync([this] { teardownForReset(); });
    startRetries_ = 0;
    if (wasRunning)
        lifecycleQueue_.sync([this] { startOnLifecycleQueue(); });
    else
        needsResume_ = true;
}

void SorvAudioEngine::handleRouteChange()
{
    if (unitExists())
        rebuild();
}

void SorvAudioEngine::handleDidBecomeActive()
{
    if (persistence_)
        persistence_->applyNewerSharedPatch(*this);
    // Time spent in the background must not count towards a stall.
    heartbeatAt_.store(uptime());
    stallRebuilds_ = 0;
    if (!unitExists()) {
        if (needsResume_) {
            startRetries_ = 0;
            lifecycleQueue_.sync([this] { startOnLifecycleQueue(); });
        }
        return;
    }
    // If the pass count is still the same 300 ms later, the stream is treated as stalled, sooner
    // than the heartbeat's half second would do it.
    const std::uint64_t mark = core_.renderPasses.load();
    QTimer::singleShot(300, this, [this, mark] { afterForegroundCheck(mark); });
}

void SorvAudioEngine::afterForegroundCheck(std::uint64_t mark)
{
    if (unitExists() && engineRunning_ && core_.renderPasses.load() == mark)
        stalled(QStringLiteral("after foreground"));
}

} // namespace sorv
