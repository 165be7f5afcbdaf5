#pragma once

// Runs an engine's audio device: the start with its retries, stall detection, teardowns and
// rebuilds, and the reactions to the audio server going away and coming back. It owns the device
// and the serial lifecycle thread where the device is opened, started and closed, and reports the
// outcome as Health.
//
// Threads: this object lives on the main thread; every public call is made there and every signal
// and Engine callback arrives there. A start never waits for the device: it is queued on the
// lifecycle thread and its result comes back as a Health change (only startNow waits, for a take
// that can't). A shutdown doesn't wait for the device either; interruption and stall teardowns
// and the destructor wait for the lifecycle thread.

#include "audio/health.h"
#include "audio/lifecycle_queue.h"
#include "audio/repeated_event_log.h"
#include "platform/audio/audio_device.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace sorv {

class EngineRenderCore;

class EngineRunner final : public QObject {
    Q_OBJECT
public:
    // A start that failed is tried again after this many milliseconds times the tries so far.
    static constexpr int kStartRetryStepMs = 300;

    // What the runner asks of the engine it runs (main thread).
    struct Engine {
        // The stream to ask the device for, read each time a start or rebuild is queued.
        std::function<AudioDeviceConfig()> deviceConfig;
        std::function<bool()> isRecording;
        // The audio died under a take: announce it, then stop the take.
        std::function<void()> interruptTake;
        // A start that was asked for has finished, whether or not the device came up.
        std::function<void()> startFinished;
        // The device's route changed (ports came, went or were connected on a JACK server).
        std::function<void()> routeChanged;
        // Where a render that never came back is stuck, for the log ("" when not known).
        std::function<std::string()> whereRenderHangs;
    };

    EngineRunner(std::unique_ptr<AudioDevice> device, EngineRenderCore& core, Engine engine, QObject* parent = nullptr);
    ~EngineRunner() override; // shuts down: the render callback never runs after it

    Health health() const { return health_; }
    bool running() const { return running_.load(); }
    // Whether a device stream exists (it may be stopped or stalled).
    bool unitExists() const;
    // Whether render passes have been seen lately (a stream that renders, not only exists).
    bool rendering() const;
    double sampleRate() const { return sampleRate_.load(); }
    int inputChannelCount() const { return inputChannelCount_.load(); }
    // The device's xruns this engine has rendered through (counted as the UI ticks).
    std::uint64_t xruns() const { return xruns_; }
    AudioDevice& device() { return *device_; }
    const AudioDevice& device() const { return *device_; }

    // Queues a start (a stream that exists is only marked alive again), unless a start or a retry
    // is pending; a start after the engine went down begins a fresh round of retries. Returns at
    // once; startFinished follows on the main thread.
    void start();
    // Starts on the lifecycle thread and waits for it, after any start already queued there;
    // true when the engine runs afterwards.
    bool startNow();
    // The user's retry after the engine went down.
    void kickStart();
    // Tears the stream down and opens it again (a new route or rate), without waiting.
    void rebuild();
    // Tears down and goes idle, without waiting for the device; nothing that was scheduled
    // restarts it. The destructor waits.
    void shutdown();
    // Shuts down and waits until the device has let go of the stream. True when a render never
    // came back from the callback (AudioDevice::renderHung): what it touches must never be freed.
    bool letGoOfDevice();
    // A render never came back (a plug-in that hangs): the engine is down for good, and says so.
    bool renderHung() const { return renderHung_.load(); }
    // Each UI tick, `interval` seconds after the last: a stream that exists but stopped rendering
    // is rebuilt, unless the device itself ran no cycle meanwhile (a paused audio server): then
    // the stream waits for it, and the gap is logged once rendering resumes. Xruns and pauses
    // that keep coming are logged as a first line and then summaries (RepeatedEventLog). After three quick
    // rebuilds that render nothing the engine is down, and tries again by itself at a growing
    // interval (each try logged), until a stream renders or the user starts it.
    void checkStall(double interval);
    void stalled(const QString& reason);
    // The app became active again: resume what an interruption stopped, check for a stall.
    void handleApplicationActive();

signals:
    void healthChanged();
    void xrunsChanged();

private:
    // Rebuilds at once before the engine counts as down after stalls, and the wait before its
    // tries after that: doubling from the first, up to the longest.
    static constexpr int kQuickStallRebuilds = 3;
    static constexpr int kFirstStallRetryMs = 2000;
    static constexpr int kLongestStallRetryMs = 30000;
    // The wait before the `tries`-th try (from 1) after the quick rebuilds.
    static int stallRetryDelayMs(int tries);

    // Resets the retry counts after the engine went down; false while a retry is scheduled.
    bool mayStart();
    void queueStart();
    void startOnLifecycleQueue(const AudioDeviceConfig& config);
    void startFailed(AudioDeviceStatus status);
    void handleStartFailure(AudioDeviceStatus status, std::uint64_t generation);
    void retryStart(std::uint64_t generation);
    void setHealth(Health health);
    void teardownUnit();
    void fullTeardown();
    bool interruptTeardown();
    void teardownForReset();
    // After a device close: a render that did not come back puts the engine down for good.
    void noteHungRender();
    void handleDeviceEvent(AudioDeviceEvent event);
    // `why`: what the health says while the audio is down.
    void handleInterruption(bool began, StartFailure why = StartFailure::busy);
    void handleMediaServicesReset();
    // A server answers (again): "engine.server.back", with how long it was away where it went.
    void logServerBack();
    // The stream rendered nothing since `mark` while the device's clock left `clock`: a first
    // look waits once more before it calls that a stall, a second (`again`) does.
    void afterForegroundCheck(std::uint64_t mark, std::optional<std::uint32_t> clock, bool again);
    // Rendering resumed at `now`: a pause of the device long enough to hear is logged.
    void endDevicePause(double now);

    std::unique_ptr<AudioDevice> device_;
    EngineRenderCore& core_;
    Engine engine_;
    Health health_ = Health::idle();

    std::atomic<double> sampleRate_{48000.0};
    std::atomic<int> inputChannelCount_{2};

    // Main thread and the lifecycle thread.
    std::atomic<bool> running_{false};
    std::atomic<bool> renderHung_{false};
    std::atomic<bool> needsResume_{false};
    std::atomic<int> startRetries_{0};
    std::atomic<bool> startPending_{false};
    std::atomic<std::uint64_t> startGen_{0};
    std::atomic<bool> stallRestartPending_{false};
    std::atomic<std::uint64_t> heartbeatMark_{0};
    std::atomic<double> heartbeatAt_{0};

    // Main thread.
    bool startQueued_ = false; // a start() whose result has not come back yet
    std::uint64_t shutdowns_ = 0;
    int stallRebuilds_ = 0;
    double stallRebuiltAt_ = 0;
    double lastTickAt_ = 0;
    std::uint64_t xruns_ = 0;
    RepeatedEventLog xrunLog_;
    RepeatedEventLog pauseLog_;
    // The device's cycle clock when rendering was last seen moving, and since when the device has
    // run no cycle (negative while it runs).
    std::optional<std::uint32_t> heartbeatClock_;
    double devicePausedSince_ = -1;
    double serverGoneAt_ = -1; // when the server went away; negative while it is there

    // Last, so it is stopped (running what is queued) before the members its jobs use go.
    LifecycleQueue lifecycleQueue_;
};

} // namespace sorv
