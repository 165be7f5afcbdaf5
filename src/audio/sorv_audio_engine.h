#pragma once

// The per-screen audio engine: one duplex device stream whose render pass pulls the live input,
// runs the effect chain and the input processor, plays the sketch's tape with a normalisation
// gain, overdubs takes into it, loops, seeks with fades, scrubs, monitors and soft-clips.
//
// It owns its parts and wires them together; each does one job:
//   EngineRenderCore     the render pass on the device's real-time thread, and the commands to it
//   EngineRunner         the device, its lifecycle thread, restarts and the engine's health
//   EngineTransport      the tape, play, seek, the loop and takes
//   EngineScrub          scrub and inertia as the finger drives them
//   RenderHandOffReader  the input level, and a take's levels, frames and cuts from the render pass
//   EngineUITimer        the main thread's tick that drains the hand-offs and moves the playhead
//   EngineSetup          the input, buffer size and stream name asked of the device
//   EngineInputWatch     whether the input picked is there (its program may have gone)
//
// Threads: this object and its properties live on the main thread, as do its parts; the render
// core's render pass runs on the device's real-time thread and the runner opens and closes the
// device on its lifecycle thread. Warming up never waits for the device.

#include "audio/engine_error.h"
#include "audio/engine_input_watch.h"
#include "audio/engine_persistence.h"
#include "audio/engine_routes.h"
#include "audio/engine_runner.h"
#include "audio/engine_scrub.h"
#include "audio/engine_setup.h"
#include "audio/engine_transport.h"
#include "audio/engine_ui_timer.h"
#include "audio/health.h"
#include "audio/input_processor.h"
#include "audio/render_core.h"
#include "audio/render_hand_off_reader.h"
#include "platform/audio/audio_device.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace sorv {

class AudioTap;
class EffectHost;
class InputFXChain;
class SorvTape;

class SorvAudioEngine final : public QObject {
    Q_OBJECT
    Q_PROPERTY(float currentInputLevel READ currentInputLevel NOTIFY currentInputLevelChanged)
    Q_PROPERTY(QList<float> levels READ levels NOTIFY levelsChanged)
    Q_PROPERTY(qint64 elapsedSamples READ elapsedSamples NOTIFY elapsedSamplesChanged)
    Q_PROPERTY(bool micPermissionDenied READ micPermissionDenied NOTIFY micPermissionDeniedChanged)
    Q_PROPERTY(sorv::Health health READ health NOTIFY healthChanged)
    Q_PROPERTY(bool isScrubbing READ isScrubbing NOTIFY isScrubbingChanged)
    Q_PROPERTY(bool isInertiaActive READ isInertiaActive NOTIFY isInertiaActiveChanged)
    Q_PROPERTY(bool isMonitoring READ isMonitoring WRITE setIsMonitoring NOTIFY isMonitoringChanged)
    Q_PROPERTY(qint64 xruns READ xruns NOTIFY xrunsChanged)
    Q_PROPERTY(QString missingInput READ missingInput NOTIFY missingInputChanged)

public:
    static constexpr std::uint32_t maxFrames = EngineRenderCore::maxFrames;
    static constexpr int maxLevels = RenderHandOffReader::maxLevels;
    using TakeCut = RenderHandOffReader::TakeCut;

    // The stored settings are loaded from `persistence` here; without one nothing is stored.
    // Without a device, the system's device is used (JACK on a client of its own, else RtAudio).
    // Without an effect host, the input chain hosts the installed LV2 plug-ins; a given one must
    // outlive the engine.
    explicit SorvAudioEngine(std::unique_ptr<EnginePersistence> persistence,
                             std::unique_ptr<AudioDevice> device = nullptr, EffectHost* effects = nullptr,
                             QObject* parent = nullptr);
    ~SorvAudioEngine() override;

    // ---- Observable state ----
    float currentInputLevel() const;
    // One peak per recorded block since the last cut, pooled to at most maxLevels values.
    const QList<float>& levels() const;
    qint64 elapsedSamples() const;
    bool micPermissionDenied() const;
    Health health() const;
    // Over- and underflows of the device while this engine rendered (each also logs "engine.xrun").
    qint64 xruns() const;
    bool isScrubbing() const;
    bool isInertiaActive() const;
    // The live input is heard in the output: the render thread takes the flag at the top of its
    // next block. Notifies only when the value changes.
    bool isMonitoring() const;
    void setIsMonitoring(bool monitoring);

    // ---- Transport (main thread) ----
    // The tape, play, seek, the loop and takes: callers use the transport's own API. A take it
    // starts starts this engine here and now, with the stored effects in place for its first sample.
    EngineTransport& transport();
    const EngineTransport& transport() const;

    // One tick of the UI timer: it drains the render hand-offs, watches for stalls and xruns, maps
    // a take's tape ahead and moves the playhead (EngineUITimer says how often).
    void tick();
    // The UI timer to its full rate from now on (a start of the engine does this too).
    void startUITimer();
    // True while the UI timer runs at its full rate.
    bool ticking() const;

    std::int64_t playPosition() const;
    // The playback gain the render pass applies (1 = none); written directly, not observed.
    float normalizationGain() const;
    void setNormalizationGain(float gain);
    // The record envelope (0 to 1): after a take stops it fades out while input still reaches the tape.
    float recordEnvelope() const;
    std::int64_t loopStartSample() const;
    std::int64_t loopEndSample() const;
    bool loopActive() const;

    // Called on the main thread at every jump of a take's playhead, once per jump: a loop wrap and
    // a seek (RenderHandOffReader::TakeCut). An engine has one of each (a second replaces the
    // first; nullptr takes it off).
    void setOnLoopWrap(TakeCut handler);
    void setOnTakeSplit(TakeCut handler);

    // ---- Scrub (main thread) ----
    void beginScrub(double fingerFrac, double rateScale);
    void updateScrub(double fingerFrac, double rateScale);
    void endScrub(bool resume);
    double scrubPosition() const;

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
    bool engineRunning() const;
    // The app became active again (wired by the app to its state changes).
    void handleApplicationActive();

    // ---- Settings, routes and the live input ----
    // What the engine asks the device for. A change of the input or the buffer size reopens the
    // stream with it when the engine was started (and not shut down since); otherwise the next
    // start uses it. The stream's name counts from the next open.
    const EngineSetup& setup() const;
    void setPreferredInput(std::optional<QString> inputUID);
    void setPreferredBufferFrames(int frames);
    void setDeviceClientName(std::string name);
    void saveSettings();
    // After each change of the effect chain, and when the app goes to the background.
    void saveFXChain();
    InputProcessor& processor();
    InputFXChain& inputFX();
    double sampleRate() const;
    int inputChannelCount() const;
    AudioStreamInfo streamInfo() const;
    // The inputs the device offers, for the audio settings.
    std::vector<InputOption> availableInputs() const;
    // The name of the input picked while the running stream's device (JACK) lists its inputs and
    // the pick is not among them (its program is gone), else "".
    QString missingInput() const;
    // The route of the open stream: its input's id (none without one), its input's and output's
    // names ("—" without one), and the buffer size the device granted (1 while none is open).
    std::optional<QString> currentInputID() const;
    QString currentInputName() const;
    QString currentOutputName() const;
    int grantedBufferFrames() const;
    int copyLive(float* destination, int n) const;

    // The screen video's tap: every block this engine plays is copied into it while it is armed.
    // A tap must outlive the engine, or be taken off first (nullptr). Shutting down takes it off
    // before the device stops; the next start puts it back.
    void setOutputTap(AudioTap* tap);

    // The render core, for the offline harness and benchmarks.
    EngineRenderCore& renderCore();
    // Applies every render hand-off waiting in the ring (the UI timer does this each tick).
    void drainRenderHandOff();

signals:
    void currentInputLevelChanged();
    void levelsChanged();
    void elapsedSamplesChanged();
    void micPermissionDeniedChanged();
    void healthChanged();
    void xrunsChanged();
    void isScrubbingChanged();
    void isInertiaActiveChanged();
    void isMonitoringChanged();
    void missingInputChanged();
    // "sorv.recordingInterrupted": the audio died during a take; sent before the take is stopped.
    void recordingInterrupted();

private:
    EngineRunner::Engine runnerCallbacks();
    EngineUITimer::Hooks uiTimerHooks();
    void forwardSignals();
    // The transport's start: a take's (`now`) has the stored effects in place when it returns.
    bool startForTransport(bool now);
    void startFinished();
    // The stored effect chain, once in the engine's life, at the device's rate.
    void restoreFX();
    // Before a take's first sample: the stored effect chain restored, and its units in place on
    // the render thread (a take may start the engine, or come before its start has finished).
    void settleEffectsForTake();
    void healthChangedInRunner();
    // The device's callback never came back from a render: what it may still touch is never freed.
    void keepForHungRender();
    void interruptTake();
    // A new route for a started engine: the stream is torn down and opened again with it.
    void reopenWithSetup(EngineSetup setup);
    std::optional<QString> lookForMissingInput() const;
    // Nothing the UI timer looks after changes until the user acts or a signal arrives.
    bool still() const;

    std::unique_ptr<EnginePersistence> persistence_;
    EngineSetup setup_;
    // start() was asked for since the engine was made or last shut down.
    bool started_ = false;
    // A start finished without the device: the stored effects wait for the stream to come up.
    bool restoreFXWhenRunning_ = false;
    bool fxRestored_ = false;
    bool micPermissionDenied_ = false;
    AudioTap* outputTap_ = nullptr;

    // What the render callback touches besides the tapes, on the heap: a render that never came
    // back from a plug-in keeps it for good (keepForHungRender).
    struct RenderState {
        explicit RenderState(InputFXChain* inputFX) : core(inputFX, processor) {}
        InputProcessor processor;
        EngineRenderCore core;
    };
    std::unique_ptr<InputFXChain> inputFX_;
    std::unique_ptr<RenderState> renderState_;
    InputProcessor& processor_;
    EngineRenderCore& core_;
    // After the core, so the device is gone before the core it renders into.
    std::unique_ptr<EngineRunner> runner_;
    RenderHandOffReader handOffs_;
    EngineUITimer uiTimer_;
    EngineTransport transport_;
    EngineScrub scrub_;
    EngineInputWatch inputWatch_;
};

} // namespace sorv
