#pragma once

// The per-screen audio engine: one duplex device stream whose render pass pulls the live input,
// runs the effect chain and the input processor, plays the sketch's tape with a normalisation
// gain, overdubs takes into it, loops, seeks with fades, scrubs, monitors and soft-clips.
//
// Threads: this object and its properties live on the main thread. The render pass runs in
// EngineRenderCore on the device's real-time thread: this object sends it commands through a
// preallocated ring and reads back atomics and two preallocated rings that the UI timer drains. The device, its lifecycle thread and the
// engine's health belong to EngineRunner; warming up never waits for the device.

#include "audio/engine_error.h"
#include "audio/engine_persistence.h"
#include "audio/engine_routes.h"
#include "audio/engine_runner.h"
#include "audio/engine_setup.h"
#include "audio/health.h"
#include "audio/input_processor.h"
#include "audio/level_batch.h"
#include "audio/render_core.h"
#include "platform/audio_device.h"
#include "platform/wake_event.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace sorv {

class AudioTap;
class InputFXChain;
class SorvTape;

class SorvAudioEngine final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isPlaying READ isPlaying WRITE setIsPlaying NOTIFY isPlayingChanged)
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY isRecordingChanged)
    Q_PROPERTY(double currentTime READ currentTime NOTIFY currentTimeChanged)
    Q_PROPERTY(double duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(float currentInputLevel READ currentInputLevel NOTIFY currentInputLevelChanged)
    Q_PROPERTY(QList<float> levels READ levels NOTIFY levelsChanged)
    Q_PROPERTY(qint64 elapsedSamples READ elapsedSamples NOTIFY elapsedSamplesChanged)
    Q_PROPERTY(bool micPermissionDenied READ micPermissionDenied NOTIFY micPermissionDeniedChanged)
    Q_PROPERTY(sorv::Health health READ health NOTIFY healthChanged)
    Q_PROPERTY(bool isScrubbing READ isScrubbing NOTIFY isScrubbingChanged)
    Q_PROPERTY(bool isInertiaActive READ isInertiaActive NOTIFY isInertiaActiveChanged)
    Q_PROPERTY(bool isMonitoring READ isMonitoring WRITE setIsMonitoring NOTIFY isMonitoringChanged)
    Q_PROPERTY(bool tapeFull READ tapeFull NOTIFY tapeFullChanged)
    Q_PROPERTY(qint64 xruns READ xruns NOTIFY xrunsChanged)

public:
    static constexpr std::uint32_t maxFrames = EngineRenderCore::maxFrames;
    static constexpr int maxLevels = 4096;

    struct StartRecordingResult {
        std::shared_ptr<SorvTape> tape;
        std::optional<EngineError> error;
    };

    // The stored settings are loaded from `persistence` here; without one nothing is stored.
    // Without a device, the system's device is used (JACK on a client of its own, else RtAudio).
    explicit SorvAudioEngine(std::unique_ptr<EnginePersistence> persistence,
                             std::unique_ptr<AudioDevice> device = nullptr, QObject* parent = nullptr);
    ~SorvAudioEngine() override;

    // ---- Observable state ----
    bool isPlaying() const { return isPlaying_; }
    void setIsPlaying(bool playing); // a pause keeps the position
    bool isRecording() const { return isRecording_; }
    double currentTime() const { return currentTime_; }
    double duration() const { return duration_; }
    float currentInputLevel() const { return currentInputLevel_; }
    // One peak per recorded block since the last cut, pooled to at most maxLevels values.
    const QList<float>& levels() const { return levels_.values(); }
    qint64 elapsedSamples() const { return elapsedSamples_; }
    bool micPermissionDenied() const { return micPermissionDenied_; }
    Health health() const { return runner_->health(); }
    // Over- and underflows of the device while this engine rendered (each also logs "engine.xrun").
    qint64 xruns() const { return qint64(runner_->xruns()); }
    bool isScrubbing() const { return isScrubbing_; }
    bool isInertiaActive() const { return isInertiaActive_; }
    bool isMonitoring() const { return isMonitoring_; }
    void setIsMonitoring(bool monitoring);
    bool tapeFull() const { return tapeFull_; }

    // The render flag for monitoring; callers set it together with isMonitoring.
    bool monitorOn() const { return core_.monitor(); }
    void setMonitorOn(bool on) { core_.setMonitor(on); }

    // ---- Transport (main thread; positions in frames of the tape's rate) ----
    // Makes `tape` the engine's tape; the loudness scan runs on a worker and tapeLoaded() follows.
    void loadTape(std::shared_ptr<SorvTape> tape);
    void play(double fromSeconds);
    void stop();
    void seek(double seconds);
    void setPlayhead(double seconds);
    void setLoop(bool active, double startSeconds, double endSeconds);
    void refreshDuration();
    StartRecordingResult startRecording(std::shared_ptr<SorvTape> tape = nullptr, std::int64_t startSample = 0,
                                        bool keepPosition = false, std::shared_ptr<SorvTape> layerTape = nullptr);
    std::int64_t stopRecording();
    // The UI timer drains the render hand-offs and moves the playhead 60 times a second while
    // anything changes (playing, recording, scrubbing, input with a signal). When nothing does it
    // falls to a watch once a second (stalls, xruns), and the first hand-off with a signal wakes it.
    void startUITimer();
    void tick();
    // True while the UI timer runs at its full rate.
    bool ticking() const { return timer_ && timer_->isActive() && !uiTimerWatching_; }

    std::shared_ptr<SorvTape> tape() const { return tape_; }
    std::shared_ptr<SorvTape> layerTape() const { return layerTape_; }
    std::int64_t playPosition() const { return core_.playPosition(); }
    // The playback gain the render pass applies (1 = none); written directly, not observed.
    float normalizationGain() const { return core_.normalizationGain(); }
    void setNormalizationGain(float gain) { core_.setNormalizationGain(gain); }
    // Whether a loaded tape's peak sets the gain; off keeps it at 1 (the user's RAW playback).
    bool normalizePlayback() const { return normalizePlayback_; }
    void setNormalizePlayback(bool on) { normalizePlayback_ = on; }
    // The record envelope (0 to 1): after a take stops it fades out while input still reaches the tape.
    float recordEnvelope() const { return core_.recordEnvelope(); }
    std::int64_t loopStartSample() const { return core_.loopStart(); }
    std::int64_t loopEndSample() const { return core_.loopEnd(); }
    bool loopActive() const { return core_.loopActive(); }
    bool recordLoopActive() const { return recordLoopActive_; }

    // Called on the main thread at every jump of a take's playhead, once per jump: a loop wrap and a
    // seek. Each hands over the segment that the jump closed (its level batch, which may be empty,
    // and the frames it recorded) and the frame the playhead jumped to; the batch and the frame
    // count start again from nothing.
    // An engine has one of each (a second replaces the first; nullptr takes it off).
    using TakeCut = std::function<void(const QList<float>& levels, std::int64_t frames, std::int64_t jumpedTo)>;
    void setOnLoopWrap(TakeCut handler);
    void setOnTakeSplit(TakeCut handler);

    // ---- Scrub (main thread) ----
    void beginScrub(double fingerFrac, double rateScale);
    void updateScrub(double fingerFrac, double rateScale);
    void endScrub(bool resume);
    double scrubPosition() const { return core_.scrubPosition(); }

    // ---- Life cycle and health (main thread) ----
    enum class Start { warmUp, now };
    // Starts the engine unless it runs. A warm-up queues the start and returns at once: the
    // outcome arrives as a health change, then the UI timer starts and the stored effect chain is
    // restored at the device's rate; a warm-up while the engine is down is the user's retry, a
    // fresh round of attempts from now. `Start::now` opens the device here and waits for it, for a
    // take that can't wait for a warm-up (a record press, a launch's request to record). Returns
    // whether the engine runs afterwards (for a warm-up: whether it ran already).
    bool start(Start how = Start::warmUp);
    // Stops the engine without waiting for the device; the next start() opens it afresh.
    void shutdown();
    bool engineRunning() const { return runner_->running(); }
    // The app became active again (wired by the app to its state changes).
    void handleApplicationActive();

    // ---- Settings, routes and the live input ----
    // What the engine asks the device for. A change of the input or the buffer size reopens the
    // stream with it when the engine was started (and not shut down since); otherwise the next
    // start uses it. The stream's name counts from the next open.
    const EngineSetup& setup() const { return setup_; }
    void setPreferredInput(std::optional<QString> inputUID);
    void setPreferredBufferFrames(int frames);
    void setDeviceClientName(std::string name);
    void saveSettings();
    // After each change of the effect chain, and when the app goes to the background.
    void saveFXChain();
    InputProcessor& processor() { return processor_; }
    InputFXChain& inputFX() { return *inputFX_; }
    double sampleRate() const { return runner_->sampleRate(); }
    int inputChannelCount() const { return runner_->inputChannelCount(); }
    AudioStreamInfo streamInfo() const;
    // The inputs the device offers, for the audio settings.
    std::vector<InputOption> availableInputs() const;
    // The route of the open stream: its input's id (none without one), its input's and output's
    // names ("—" without one), and the buffer size the device granted (1 while none is open).
    std::optional<QString> currentInputID() const;
    QString currentInputName() const;
    QString currentOutputName() const;
    int grantedBufferFrames() const;
    int copyLive(float* destination, int n) const { return core_.copyLive(destination, n); }

    // The screen video's tap: every block this engine plays is copied into it while it is armed.
    // A tap must outlive the engine, or be taken off first (nullptr). Shutting down takes it off
    // before the device stops; the next start puts it back.
    void setOutputTap(AudioTap* tap);

    // The render core, for the offline harness and benchmarks.
    EngineRenderCore& renderCore() { return core_; }
    // Applies every render hand-off waiting in the ring (the UI timer does this each tick).
    void drainRenderHandOff();

signals:
    void isPlayingChanged();
    void isRecordingChanged();
    void currentTimeChanged();
    void durationChanged();
    void currentInputLevelChanged();
    void levelsChanged();
    void elapsedSamplesChanged();
    void micPermissionDeniedChanged();
    void healthChanged();
    void xrunsChanged();
    void isScrubbingChanged();
    void isInertiaActiveChanged();
    void isMonitoringChanged();
    void tapeFullChanged();
    // "sorv.recordingInterrupted": the audio died during a take; sent before the take is stopped.
    void recordingInterrupted();
    void tapeLoaded();

private:
    // While a take records: the tape's memory ahead of the recording position and the layer's ahead
    // of its end are mapped, so the render thread never waits on the kernel for a fresh page.
    void mapTapesAhead();
    // The playhead follows the render thread (or the scrub), and a play that reached the end stops.
    void followTape();
    // Nothing the timer looks after changes until the user acts or a signal arrives.
    bool still() const;
    // Drops the UI timer to its watch, unless a signal arrived meanwhile.
    void watchUITimer();
    // Back to the full rate from the watch (something began to change).
    void wakeUITimer();

    AudioTap* outputTap_ = nullptr;

    // Stores and announces a property only when it changes.
    template <typename T>
    void assign(T& field, const T& value, void (SorvAudioEngine::*signal)())
    {
        if (field == value)
            return;
        field = value;
        emit(this->*signal)();
    }
    void setIsRecordingFlag(bool recording);
    void setCurrentTime(double seconds);
    void setTapeFull(bool full);
    void setIsScrubbingFlag(bool scrubbing);
    void setIsInertiaFlag(bool active);
    void installTape(std::shared_ptr<SorvTape> tape);
    void installLayerTape(std::shared_ptr<SorvTape> tape);
    void retire(std::shared_ptr<SorvTape> tape);
    void releaseRetired();
    void publishFromRender(const RenderHandOff& message, const QList<float>& batch);
    bool unitExists() const { return runner_->unitExists(); }
    EngineRunner::Engine runnerCallbacks();
    // A new route for a started engine: the stream is torn down and opened again with it.
    void reopenWithSetup(EngineSetup setup);
    void startFinished();
    void interruptTake();

    std::unique_ptr<EnginePersistence> persistence_;
    EngineSetup setup_;
    // start() was asked for since the engine was made or last shut down.
    bool started_ = false;
    TakeCut onLoopWrap_;
    TakeCut onTakeSplit_;
    InputProcessor processor_;
    std::unique_ptr<InputFXChain> inputFX_;
    EngineRenderCore core_;
    // After the core, so the device is gone before the core it renders into.
    std::unique_ptr<EngineRunner> runner_;

    bool isPlaying_ = false;
    bool isRecording_ = false;
    bool takeHasSamples_ = false; // "engine.rec.first" was logged for this take
    double currentTime_ = 0;
    double duration_ = 0;
    float currentInputLevel_ = 0;
    LevelBatch levels_{maxLevels};
    qint64 elapsedSamples_ = 0;
    bool micPermissionDenied_ = false;
    bool isScrubbing_ = false;
    bool isInertiaActive_ = false;
    bool isMonitoring_ = false;
    bool tapeFull_ = false;
    bool recordLoopActive_ = false;
    bool normalizePlayback_ = true;

    std::shared_ptr<SorvTape> tape_;
    std::shared_ptr<SorvTape> layerTape_;
    struct Retired {
        std::shared_ptr<SorvTape> tape;
        std::uint64_t replacedBy; // the command that replaced it
    };
    std::vector<Retired> retired_;
    std::uint64_t loadGen_ = 0;

    // The rate to ask the device for: the tape's, where the device lets us choose.
    unsigned requestedRate_ = 48000;

    // Scrub (main thread).
    double scrubLastFingerFrac_ = 0;
    double scrubTarget_ = 0;
    bool wasPlayingBeforeScrub_ = false;
    bool wasInScrubOrInertia_ = false;

    std::unique_ptr<QTimer> timer_;
    bool uiTimerWatching_ = false;
    // The render thread's wake-up while the UI timer only watches.
    WakeEvent wake_;
};

} // namespace sorv
