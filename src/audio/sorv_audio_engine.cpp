/*
 * Ties the parts of the audio engine together on the main thread and mostly passes calls on to
 * them. The runner opens the device and reports back through callbacks, the render core shares
 * state with the render thread, and the UI timer's tick drains what that thread hands over before
 * the transport and scrub follow it. Effects are restored once, when a stream first runs or a take
 * needs them. Teardown has a fixed order, because the render pass reads memory this object owns.
 */
#include "audio/sorv_audio_engine.h"

#include "audio/input_fx_chain.h"
#include "store/model/sorv_tape.h"

#include <chrono>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace sorv {

// transport_ is built from *runner_, while the runner's callbacks reach transport_ and other
// members, so no callback may run before construction is done. A null device means the system's
// own. Settings are loaded before the signals are connected, so what the parts emit during loading
// is not forwarded.
SorvAudioEngine::SorvAudioEngine(std::unique_ptr<EnginePersistence> persistence, std::unique_ptr<AudioDevice> device,
                                 EffectHost* effects, QObject* parent)
    : QObject(parent), persistence_(std::move(persistence)),
      inputFX_(std::make_unique<InputFXChain>(static_cast<int>(maxFrames), effects)),
      renderState_(std::make_unique<RenderState>(inputFX_.get())), processor_(renderState_->processor),
      core_(renderState_->core), runner_(std::make_unique<EngineRunner>(
                                     device ? std::move(device) : makeSystemAudioDevice(), core_, runnerCallbacks())),
      handOffs_(core_), uiTimer_(core_, uiTimerHooks()),
      transport_(core_, *runner_, handOffs_, uiTimer_, [this](bool now) { return startForTransport(now); }),
      scrub_(core_, transport_, uiTimer_), inputWatch_([this] { return lookForMissingInput(); })
{
    // Lets Health travel as an argument of queued signals.
    qRegisterMetaType<sorv::Health>();
    if (persistence_)
        persistence_->loadSettings(*this);
    forwardSignals();
}

SorvAudioEngine::~SorvAudioEngine()
{
    shutdown();
    // The render pass reads the tapes: the device lets go of it before they go.
    const bool hung = runner_->letGoOfDevice();
    // The runner goes before the members its callbacks use. Whether the render hung has to be
    // asked earlier, while the runner still exists.
    runner_.reset();
    if (hung)
        keepForHungRender();
}

// Moves what a hung render may still read out of this object, so that the member destructors that
// follow do not free it. processor_ and core_ are references into *renderState_; moving the
// unique_ptr leaves that object at its address, so they stay valid.
void SorvAudioEngine::keepForHungRender()
{
    // A render that comes back later must not wake a main thread side that is gone.
    core_.setMainWake(nullptr);
    // Deliberately never freed: a render that comes back one day finds all it reads.
    struct Kept {
        std::unique_ptr<InputFXChain> inputFX;
        std::unique_ptr<RenderState> renderState;
        std::vector<std::shared_ptr<SorvTape>> tapes;
    };
    // The list holds shared pointers, so the tapes outlive the transport that gave them.
    [[maybe_unused]] auto* kept = new Kept{std::move(inputFX_), std::move(renderState_), transport_.tapesInUse()};
#if defined(__SANITIZE_ADDRESS__)
    // Keeps LeakSanitizer from reporting this intended leak.
    __lsan_ignore_object(kept);
#endif
}

EngineRunner::Engine SorvAudioEngine::runnerCallbacks()
{
    EngineRunner::Engine engine;
    // Built at each call from the current setup and the rate the transport asks for, so a reopened
    // device gets the newest values.
    engine.deviceConfig = [this] { return setup_.deviceConfig(transport_.requestedRate()); };
    engine.isRecording = [this] { return transport_.isRecording(); };
    engine.interruptTake = [this] { interruptTake(); };
    engine.startFinished = [this] { startFinished(); };
    engine.routeChanged = [this] { inputWatch_.lookSoon(); };
    engine.whereRenderHangs = [this] {
        const QString effect = inputFX_ ? inputFX_->slotInRenderName() : QString();
        return effect.isEmpty() ? std::string() : "the effect \u201c" + effect.toStdString() + "\u201d";
    };
    return engine;
}

EngineUITimer::Hooks SorvAudioEngine::uiTimerHooks()
{
    EngineUITimer::Hooks hooks;
    hooks.tick = [this] { tick(); };
    hooks.drain = [this] { drainRenderHandOff(); };
    hooks.still = [this] { return still(); };
    return hooks;
}

void SorvAudioEngine::forwardSignals()
{
    // Health takes a detour through healthChangedInRunner(), which may restore the effects before
    // the signal goes out; the other signals are passed straight on.
    connect(runner_.get(), &EngineRunner::healthChanged, this, &SorvAudioEngine::healthChangedInRunner);
    connect(runner_.get(), &EngineRunner::xrunsChanged, this, &SorvAudioEngine::xrunsChanged);
    connect(&scrub_, &EngineScrub::isScrubbingChanged, this, &SorvAudioEngine::isScrubbingChanged);
    connect(&scrub_, &EngineScrub::isInertiaActiveChanged, this, &SorvAudioEngine::isInertiaActiveChanged);
    connect(&handOffs_, &RenderHandOffReader::currentInputLevelChanged, this,
            &SorvAudioEngine::currentInputLevelChanged);
    connect(&handOffs_, &RenderHandOffReader::levelsChanged, this, &SorvAudioEngine::levelsChanged);
    connect(&handOffs_, &RenderHandOffReader::elapsedSamplesChanged, this, &SorvAudioEngine::elapsedSamplesChanged);
    connect(&inputWatch_, &EngineInputWatch::missingChanged, this, &SorvAudioEngine::missingInputChanged);
}

// ---- Life cycle ----

bool SorvAudioEngine::start(Start how)
{
    if (runner_->running())
        return true;
    // Records that a stream is wanted, even if opening it fails. reopenWithSetup() relies on this
    // to decide whether a changed setup needs a rebuild.
    started_ = true;
    // A plain Linux desktop grants the microphone without asking.
    if (std::exchange(micPermissionDenied_, false))
        emit micPermissionDeniedChanged();
    if (how == Start::now)
        return runner_->startNow();
    if (health().isDown())
        runner_->kickStart();
    else
        runner_->start();
    // False here means not running yet: the warm-up goes on and reports through startFinished().
    return false;
}

// The transport calls this when it needs the stream. With `now` the caller waits for the answer,
// and a running stream also gets its effects settled before the caller goes on; otherwise it is a
// plain warm-up.
bool SorvAudioEngine::startForTransport(bool now)
{
    if (!now)
        return start(Start::warmUp);
    const bool running = start(Start::now);
    if (running)
        settleEffectsForTake();
    return running;
}

void SorvAudioEngine::startFinished()
{
    // shutdown() detaches the tap from the core but leaves outputTap_ set, so a later start puts
    // it back.
    if (outputTap_)
        core_.attachTap(outputTap_);
    uiTimer_.start();
    // The effects are made at the device's rate: after an open that failed, the retry that brings
    // the stream up restores them.
    restoreFXWhenRunning_ = !runner_->running();
    if (!restoreFXWhenRunning_)
        restoreFX();
}

void SorvAudioEngine::restoreFX()
{
    // The flag goes up before the restore begins, so a nested call returns at once, and a later
    // restart does not load the saved chain over the one in use.
    if (!std::exchange(fxRestored_, true) && persistence_)
        persistence_->restoreFX(*this);
}

void SorvAudioEngine::settleEffectsForTake()
{
    // How long a take waits at most for a plug-in that is slow to instantiate.
    constexpr std::chrono::milliseconds kEffectsWait{2000};
    // A take cannot wait for the deferred restore, so it is done here, and the loads it began get
    // at most 2 seconds to finish.
    restoreFXWhenRunning_ = false;
    restoreFX();
    inputFX_->finishLoadsNow(kEffectsWait);
}

void SorvAudioEngine::healthChangedInRunner()
{
    // Completes the restore that startFinished() put off after a failed open. The flag is cleared
    // first so that a health change during the restore does not come back in here.
    if (restoreFXWhenRunning_ && runner_->running()) {
        restoreFXWhenRunning_ = false;
        restoreFX();
    }
    inputWatch_.lookSoon();
    emit healthChanged();
}

void SorvAudioEngine::interruptTake()
{
    // Listeners are told while the take is still recording. One of them may stop it, hence the
    // check afterwards.
    emit recordingInterrupted();
    if (transport_.isRecording())
        transport_.stopRecording();
}

// The take is stopped first, while the core and the runner still work. Retired tapes are released
// last, after the runner has shut down. The destructor calls this too, so it has to stand a second
// call.
void SorvAudioEngine::shutdown()
{
    started_ = false;
    restoreFXWhenRunning_ = false;
    if (transport_.isRecording())
        transport_.stopRecording();
    core_.detachTap();
    runner_->shutdown();
    uiTimer_.stop();
    transport_.releaseRetired();
}

bool SorvAudioEngine::engineRunning() const
{
    return runner_->running();
}

void SorvAudioEngine::handleApplicationActive()
{
    if (persistence_)
        persistence_->applyNewerSharedPatch(*this);
    runner_->handleApplicationActive();
}

Health SorvAudioEngine::health() const
{
    return runner_->health();
}

qint64 SorvAudioEngine::xruns() const
{
    return qint64(runner_->xruns());
}

bool SorvAudioEngine::micPermissionDenied() const
{
    return micPermissionDenied_;
}

void SorvAudioEngine::setOutputTap(AudioTap* tap)
{
    // The bare pointer is kept and attached again after later starts, so the tap must stay alive
    // until another tap or null replaces it.
    outputTap_ = tap;
    core_.detachTap();
    if (tap)
        core_.attachTap(tap);
}

// ---- The UI timer ----

void SorvAudioEngine::tick()
{
    // Comes first so that the steps below work on the newest state from the render thread.
    drainRenderHandOff();
    runner_->checkStall(uiTimer_.interval());
    if (transport_.isRecording())
        transport_.mapTapesAhead();
    if (transport_.isRecording() || transport_.isPlaying())
        transport_.warmTapesAhead();
    if (transport_.tape()) {
        transport_.followTapeFull();
        // The scrub has first claim on the playhead; the transport's own position is followed when
        // the scrub did not move it.
        if (!scrub_.movePlayhead())
            transport_.followPlayhead();
    }
    uiTimer_.settle();
}

void SorvAudioEngine::startUITimer()
{
    uiTimer_.start();
}

bool SorvAudioEngine::ticking() const
{
    return uiTimer_.ticking();
}

// Runs within tick() and is also the timer's drain hook, so it must not count on the other steps
// of a tick having run.
void SorvAudioEngine::drainRenderHandOff()
{
    handOffs_.drain();
    scrub_.followGlide();
    transport_.releaseRetired();
}

// True when nothing is left for a tick to do. Retired tapes count as work, because the drain is
// what releases them; so does an input level that has not yet fallen under stillLevel.
bool SorvAudioEngine::still() const
{
    return !transport_.isPlaying() && !transport_.isRecording() && scrub_.still() &&
        handOffs_.currentInputLevel() < EngineRenderCore::stillLevel && !transport_.holdsRetiredTapes();
}

// ---- Transport ----

EngineTransport& SorvAudioEngine::transport()
{
    return transport_;
}

const EngineTransport& SorvAudioEngine::transport() const
{
    return transport_;
}

std::int64_t SorvAudioEngine::playPosition() const
{
    return core_.playPosition();
}

float SorvAudioEngine::normalizationGain() const
{
    return core_.normalizationGain();
}

void SorvAudioEngine::setNormalizationGain(float gain)
{
    core_.setNormalizationGain(gain);
}

float SorvAudioEngine::recordEnvelope() const
{
    return core_.recordEnvelope();
}

std::int64_t SorvAudioEngine::loopStartSample() const
{
    return core_.loopStart();
}

std::int64_t SorvAudioEngine::loopEndSample() const
{
    return core_.loopEnd();
}

bool SorvAudioEngine::loopActive() const
{
    return core_.loopActive();
}

// ---- What the render thread hands over ----

float SorvAudioEngine::currentInputLevel() const
{
    return handOffs_.currentInputLevel();
}

const QList<float>& SorvAudioEngine::levels() const
{
    return handOffs_.levels();
}

qint64 SorvAudioEngine::elapsedSamples() const
{
    return handOffs_.elapsedSamples();
}

void SorvAudioEngine::setOnLoopWrap(TakeCut handler)
{
    handOffs_.setOnLoopWrap(std::move(handler));
}

void SorvAudioEngine::setOnTakeSplit(TakeCut handler)
{
    handOffs_.setOnTakeSplit(std::move(handler));
}

int SorvAudioEngine::copyLive(float* destination, int n) const
{
    return core_.copyLive(destination, n);
}

// ---- Scrub ----

bool SorvAudioEngine::isScrubbing() const
{
    return scrub_.isScrubbing();
}

bool SorvAudioEngine::isInertiaActive() const
{
    return scrub_.isInertiaActive();
}

void SorvAudioEngine::beginScrub(double fingerFrac, double rateScale)
{
    scrub_.begin(fingerFrac, rateScale);
}

void SorvAudioEngine::updateScrub(double fingerFrac, double rateScale)
{
    scrub_.update(fingerFrac, rateScale);
}

void SorvAudioEngine::endScrub(bool resume)
{
    scrub_.end(resume);
}

double SorvAudioEngine::scrubPosition() const
{
    return core_.scrubPosition();
}

// ---- Monitoring ----

bool SorvAudioEngine::isMonitoring() const
{
    return core_.monitor();
}

void SorvAudioEngine::setIsMonitoring(bool monitoring)
{
    // The core holds the one copy of this setting. Setting the same value again emits nothing.
    if (core_.monitor() == monitoring)
        return;
    core_.setMonitor(monitoring);
    emit isMonitoringChanged();
}

// ---- Setup, settings and routes ----

const EngineSetup& SorvAudioEngine::setup() const
{
    return setup_;
}

// Changes a copy, so that reopenWithSetup() can compare it with the current setup. The input watch
// looks again even if the choice was the same.
void SorvAudioEngine::setPreferredInput(std::optional<QString> inputUID)
{
    EngineSetup setup = setup_;
    setup.inputUID = std::move(inputUID);
    reopenWithSetup(std::move(setup));
    inputWatch_.lookSoon();
}

void SorvAudioEngine::setPreferredBufferFrames(int frames)
{
    EngineSetup setup = setup_;
    setup.bufferFrames = frames;
    reopenWithSetup(std::move(setup));
}

void SorvAudioEngine::setDeviceClientName(std::string name)
{
    // Written directly, with no reopen: the name counts from the next time the device's
    // configuration is built.
    setup_.clientName = std::move(name);
}

// An equal setup returns early, which spares a running stream a needless break: asking for 256
// frames when 256 is set does nothing, while 512 is stored and rebuilds the stream if one was
// started. Before a start it is just remembered.
void SorvAudioEngine::reopenWithSetup(EngineSetup setup)
{
    if (setup == setup_)
        return;
    setup_ = std::move(setup);
    if (started_)
        runner_->rebuild();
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

InputProcessor& SorvAudioEngine::processor()
{
    return processor_;
}

InputFXChain& SorvAudioEngine::inputFX()
{
    return *inputFX_;
}

EngineRenderCore& SorvAudioEngine::renderCore()
{
    return core_;
}

double SorvAudioEngine::sampleRate() const
{
    return runner_->sampleRate();
}

int SorvAudioEngine::inputChannelCount() const
{
    return runner_->inputChannelCount();
}

AudioStreamInfo SorvAudioEngine::streamInfo() const
{
    // Without a running stream this is a default AudioStreamInfo, and the current input, output
    // and buffer getters below then work from that.
    return runner_->unitExists() && engineRunning() ? runner_->device().info() : AudioStreamInfo{};
}

std::vector<InputOption> SorvAudioEngine::availableInputs() const
{
    // Asks the device itself, with no need for a running stream. This can mean probing hardware,
    // so it is no call for every tick.
    return EngineRoutes::inputOptions(runner_->device().inputs());
}

QString SorvAudioEngine::missingInput() const
{
    return inputWatch_.missing();
}

// Only a device that lists its inputs as programs come and go (JACK) is asked: elsewhere the
// inputs are the machine's devices, and asking means probing each of them.
std::optional<QString> SorvAudioEngine::lookForMissingInput() const
{
    // Returning nullopt here means that the inputs were not looked at. The running check comes
    // first, since a stopped stream has no API to compare.
    if (!engineRunning() || streamInfo().api != "jack")
        return std::nullopt;
    return EngineRoutes::missingInput(setup_.inputUID, availableInputs());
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

// What the open stream was given, which may differ from the bufferFrames asked for in the setup.
int SorvAudioEngine::grantedBufferFrames() const
{
    return EngineRoutes::grantedBufferFrames(streamInfo());
}

} // namespace sorv
