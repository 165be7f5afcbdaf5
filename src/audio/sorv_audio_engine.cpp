#include "audio/sorv_audio_engine.h"

#include "audio/input_fx_chain.h"
#include "platform/event_log.h"
#include "store/sorv_tape.h"

#include <QMetaObject>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace sorv {

SorvAudioEngine::SorvAudioEngine(std::unique_ptr<EnginePersistence> persistence, std::unique_ptr<AudioDevice> device,
                                 QObject* parent)
    : QObject(parent), persistence_(std::move(persistence)),
      inputFX_(std::make_unique<InputFXChain>(static_cast<int>(maxFrames))), core_(inputFX_.get(), processor_),
      runner_(std::make_unique<EngineRunner>(device ? std::move(device) : makeSystemAudioDevice(), core_,
                                             runnerCallbacks())),
      wake_([this] { wakeUITimer(); })
{
    core_.setMainWake(&wake_);
    qRegisterMetaType<sorv::Health>();
    if (persistence_)
        persistence_->loadSettings(*this);
    connect(runner_.get(), &EngineRunner::healthChanged, this, &SorvAudioEngine::healthChanged);
    connect(runner_.get(), &EngineRunner::xrunsChanged, this, &SorvAudioEngine::xrunsChanged);
}

SorvAudioEngine::~SorvAudioEngine()
{
    shutdown();
    // The render pass reads the tapes: the device lets go of it before they go.
    runner_.reset();
}

EngineRunner::Engine SorvAudioEngine::runnerCallbacks()
{
    EngineRunner::Engine engine;
    engine.deviceConfig = [this] { return setup_.deviceConfig(requestedRate_); };
    engine.isRecording = [this] { return isRecording_; };
    engine.interruptTake = [this] { interruptTake(); };
    engine.startFinished = [this] { startFinished(); };
    return engine;
}

// ---- Life cycle ----

bool SorvAudioEngine::start(Start how)
{
    if (runner_->running())
        return true;
    started_ = true;
    // A plain Linux desktop grants the microphone without asking.
    assign(micPermissionDenied_, false, &SorvAudioEngine::micPermissionDeniedChanged);
    if (how == Start::now)
        return runner_->startNow();
    if (health().isDown())
        runner_->kickStart();
    else
        runner_->start();
    return false;
}

void SorvAudioEngine::setOutputTap(AudioTap* tap)
{
    outputTap_ = tap;
    core_.detachTap();
    if (tap)
        core_.attachTap(tap);
}

void SorvAudioEngine::startFinished()
{
    if (outputTap_)
        core_.attachTap(outputTap_);
    startUITimer();
    if (persistence_)
        persistence_->restoreFX(*this);
}

void SorvAudioEngine::interruptTake()
{
    emit recordingInterrupted();
    if (isRecording_)
        stopRecording();
}

void SorvAudioEngine::shutdown()
{
    started_ = false;
    if (isRecording_)
        stopRecording();
    core_.detachTap();
    runner_->shutdown();
    if (timer_)
        timer_->stop();
    uiTimerWatching_ = false;
    core_.markMainAwake();
    releaseRetired();
}

void SorvAudioEngine::handleApplicationActive()
{
    if (persistence_)
        persistence_->applyNewerSharedPatch(*this);
    runner_->handleApplicationActive();
}

void SorvAudioEngine::setIsPlaying(bool playing)
{
    core_.setPlaying(playing);
    assign(isPlaying_, playing, &SorvAudioEngine::isPlayingChanged);
    if (playing)
        wakeUITimer();
}

void SorvAudioEngine::setIsRecordingFlag(bool recording)
{
    core_.setRecording(recording);
    assign(isRecording_, recording, &SorvAudioEngine::isRecordingChanged);
    if (recording)
        wakeUITimer();
}

void SorvAudioEngine::setIsMonitoring(bool monitoring)
{
    assign(isMonitoring_, monitoring, &SorvAudioEngine::isMonitoringChanged);
}
void SorvAudioEngine::setCurrentTime(double seconds)
{
    assign(currentTime_, seconds, &SorvAudioEngine::currentTimeChanged);
}
void SorvAudioEngine::setTapeFull(bool full)
{
    assign(tapeFull_, full, &SorvAudioEngine::tapeFullChanged);
}

void SorvAudioEngine::setIsScrubbingFlag(bool scrubbing)
{
    core_.setScrubbing(scrubbing);
    assign(isScrubbing_, scrubbing, &SorvAudioEngine::isScrubbingChanged);
    if (scrubbing)
        wakeUITimer();
}

void SorvAudioEngine::setIsInertiaFlag(bool active)
{
    core_.setInertiaActive(active);
    assign(isInertiaActive_, active, &SorvAudioEngine::isInertiaActiveChanged);
    if (active)
        wakeUITimer();
}

void SorvAudioEngine::setPreferredInput(std::optional<QString> inputUID)
{
    EngineSetup setup = setup_;
    setup.inputUID = std::move(inputUID);
    reopenWithSetup(std::move(setup));
}

void SorvAudioEngine::setPreferredBufferFrames(int frames)
{
    EngineSetup setup = setup_;
    setup.bufferFrames = frames;
    reopenWithSetup(std::move(setup));
}

void SorvAudioEngine::setDeviceClientName(std::string name)
{
    setup_.clientName = std::move(name);
}

void SorvAudioEngine::reopenWithSetup(EngineSetup setup)
{
    if (setup == setup_)
        return;
    setup_ = std::move(setup);
    if (started_)
        runner_->rebuild();
}

void SorvAudioEngine::setOnLoopWrap(TakeCut handler)
{
    onLoopWrap_ = std::move(handler);
}

void SorvAudioEngine::setOnTakeSplit(TakeCut handler)
{
    onTakeSplit_ = std::move(handler);
}

void SorvAudioEngine::saveSettings()
{
    if (persistence_)
        persistence_->saveSettings(*this);
}

void SorvAudioEngine::saveFXChain()
{
    if (persistence_)
        persistence_->saveFXChain(*this);
}

AudioStreamInfo SorvAudioEngine::streamInfo() const
{
    return unitExists() && engineRunning() ? runner_->device().info() : AudioStreamInfo{};
}

std::vector<InputOption> SorvAudioEngine::availableInputs() const
{
    return EngineRoutes::inputOptions(runner_->device().inputs());
}

std::optional<QString> SorvAudioEngine::currentInputID() const
{
    return EngineRoutes::currentInputID(streamInfo());
}

QString SorvAudioEngine::currentInputName() const
{
    return EngineRoutes::currentInputName(streamInfo());
}

QString SorvAudioEngine::currentOutputName() const
{
    return EngineRoutes::currentOutputName(streamInfo());
}

int SorvAudioEngine::grantedBufferFrames() const
{
    return EngineRoutes::grantedBufferFrames(streamInfo());
}

// ---- Tapes shared with the render thread ----

void SorvAudioEngine::retire(std::shared_ptr<SorvTape> tape)
{
    if (!tape)
        return;
    retired_.push_back({std::move(tape), core_.lastCommand()});
    wakeUITimer();
}

// A replaced tape is in use until the render thread has carried out the command that replaced it
// (at the top of a block, so the blocks that used it are over); with no stream running it is
// never read again: the next block's commands replace it first.
void SorvAudioEngine::releaseRetired()
{
    const bool streamStopped = !unitExists();
    std::erase_if(retired_,
                  [&](const Retired& r) { return streamStopped || core_.commandCarriedOut(r.replacedBy); });
}

void SorvAudioEngine::installTape(std::shared_ptr<SorvTape> tape)
{
    if (tape == tape_)
        return;
    core_.setTape(tape.get());
    retire(std::exchange(tape_, std::move(tape)));
}

void SorvAudioEngine::installLayerTape(std::shared_ptr<SorvTape> tape)
{
    if (tape == layerTape_)
        return;
    core_.setLayerTape(tape.get());
    retire(std::exchange(layerTape_, std::move(tape)));
}

// ---- Hand-off from the render thread ----

void SorvAudioEngine::drainRenderHandOff()
{
    RenderHandOff message;
    QList<float> batch;
    while (core_.popHandOff(message)) {
        float dropped;
        for (std::uint32_t i = 0; i < message.discardLevels; ++i)
            core_.popLevel(dropped);
        batch.clear();
        batch.reserve(static_cast<qsizetype>(message.levelCount));
        float level;
        for (std::uint32_t i = 0; i < message.levelCount && core_.popLevel(level); ++i)
            batch.push_back(level);
        publishFromRender(message, batch);
    }
    if (isInertiaActive_ && !core_.inertiaActive())
        assign(isInertiaActive_, false, &SorvAudioEngine::isInertiaActiveChanged);
    releaseRetired();
}

void SorvAudioEngine::publishFromRender(const RenderHandOff& message, const QList<float>& batch)
{
    assign(currentInputLevel_, message.level, &SorvAudioEngine::currentInputLevelChanged);
    // Take data of an earlier take (stopped or restarted since) is dropped.
    if (!isRecording_ || message.takeGen != core_.currentTake())
        return;
    elapsedSamples_ += message.samples;
    if (message.samples != 0 && !takeHasSamples_) {
        takeHasSamples_ = true;
        // The samples reach this thread in batches, late when this thread was busy: the render
        // thread stamped when it recorded the first of them.
        const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count();
        const double ageMs = message.firstRecordedAt > 0
                                 ? double(now - message.firstRecordedAt) / 1e6
                                 : double(message.samples) / std::max(core_.deviceRate(), 1.0) * 1000.0;
        char detail[64];
        std::snprintf(detail, sizeof detail, "samples=%lld recorded %.1fms ago", (long long)message.samples, ageMs);
        perfLog("engine.rec.first", detail);
    }
    for (float level : batch)
        levels_.append(level);
    // A batch ends at a jump of the playhead: everything in it was recorded before the jump, so
    // the segment it closes is handed over whole, even when it recorded nothing (the screen still
    // has to learn where the next segment starts).
    if (message.cut != HandOffCut::none) {
        const QList<float> cut = levels_.take();
        const std::int64_t frames = std::exchange(elapsedSamples_, 0);
        const auto& handler = message.cut == HandOffCut::wrap ? onLoopWrap_ : onTakeSplit_;
        if (handler)
            handler(cut, frames, message.jumpedTo);
    }
    if (message.samples != 0 || message.cut != HandOffCut::none)
        emit elapsedSamplesChanged();
    if (!batch.isEmpty() || message.cut != HandOffCut::none)
        emit levelsChanged();
}

// ---- UI timer ----

namespace {
constexpr int kTickMs = 1000 / 60;
constexpr int kWatchMs = 1000;
} // namespace

void SorvAudioEngine::startUITimer()
{
    if (!timer_) {
        timer_ = std::make_unique<QTimer>();
        timer_->setTimerType(Qt::PreciseTimer);
        connect(timer_.get(), &QTimer::timeout, this, &SorvAudioEngine::tick);
    }
    uiTimerWatching_ = false;
    core_.markMainAwake();
    timer_->start(kTickMs);
}

void SorvAudioEngine::wakeUITimer()
{
    if (uiTimerWatching_)
        startUITimer();
}

bool SorvAudioEngine::still() const
{
    return !isPlaying_ && !isRecording_ && !isScrubbing_ && !isInertiaActive_ && !wasInScrubOrInertia_ &&
        currentInputLevel_ < EngineRenderCore::stillLevel && retired_.empty();
}

void SorvAudioEngine::watchUITimer()
{
    core_.markMainAsleep();
    drainRenderHandOff();
    if (!still()) {
        core_.markMainAwake();
        return;
    }
    uiTimerWatching_ = true;
    timer_->start(kWatchMs);
}

void SorvAudioEngine::mapTapesAhead()
{
    // Two seconds ahead cover a GUI thread that stalls for a while; at 48 kHz that is 750 kB of
    // stereo tape, and each tick maps only what the take reached since the last one.
    constexpr double kAheadSeconds = 2.0;
    if (tape_) {
        const auto ahead = static_cast<std::int64_t>(tape_->sampleRate() * kAheadSeconds);
        tape_->mapAhead(core_.playPosition(), ahead);
    }
    if (layerTape_) {
        const auto ahead = static_cast<std::int64_t>(layerTape_->sampleRate() * kAheadSeconds);
        layerTape_->mapAhead(layerTape_->writeEnd(), ahead);
    }
}

void SorvAudioEngine::tick()
{
    drainRenderHandOff();
    runner_->checkStall((uiTimerWatching_ ? kWatchMs : kTickMs) / 1000.0);
    if (isRecording_)
        mapTapesAhead();
    if (tape_)
        followTape();
    if (uiTimerWatching_ && !still())
        startUITimer();
    else if (!uiTimerWatching_ && timer_ && timer_->isActive() && still())
        watchUITimer();
}

void SorvAudioEngine::followTape()
{
    const SorvTape& t = *tape_;
    const double r = std::max(t.sampleRate(), 1.0);
    setTapeFull(t.didClampAtCapacity());
    if (isScrubbing_ || isInertiaActive_) {
        setCurrentTime(core_.scrubPosition() / r);
        wasInScrubOrInertia_ = true;
    } else if (wasInScrubOrInertia_) {
        // The release or the glide's end left the head where the scrub came to rest.
        setCurrentTime(static_cast<double>(core_.playPosition()) / r);
        wasInScrubOrInertia_ = false;
    } else if (isPlaying_ || isRecording_) {
        const std::int64_t p = core_.playPosition();
        setCurrentTime(static_cast<double>(p) / r);
        if (!core_.loopActive() && !isRecording_ && t.writeEnd() > 0 && p >= t.writeEnd())
            stop();
    }
}

} // namespace sorv
