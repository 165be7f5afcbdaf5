#pragma once

// The opening screen's startup task: the engine's warm-up, the sketch's tape (its TapeLoader), and
// a start-recording request armed for this sketch (its IntentArm), which waits until the tape is
// in. A failed post of the sketch that asked to come back when it opens is reopened first. Once
// the tape is in (or there is none), the engine counts as ready: `engineReady` is emitted once.
//
// Threads: main thread only. The tape file is read through the session's offload and comes back
// on the main thread; the arm polls wait through the screen's guarded delay. Neither does anything
// once the visit has ended.

#include <QObject>
#include <QString>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <string_view>

namespace sorv {

class IntentArm;
class RecordingSession;
class RecordingStatus;
class SorvAudioEngine;
class SorvRecordRequest;
class SorvStore;
class TapeLoader;

class SketchOpening : public QObject {
    Q_OBJECT

public:
    // What the startup task reaches beyond the sketch; the screen fills every function member.
    struct Services {
        // The process's start-recording request (none: nothing is ever armed).
        SorvRecordRequest* request = nullptr;
        // Reopens a failed post of this sketch that asked to come back when it opens.
        std::function<void()> reopenSocialPost;
        std::function<void(std::string_view event, const QString& detail)> log;
        // Logs from the worker that reads the tape file (any thread; may be empty).
        std::function<void(std::string_view event, const QString& detail)> workerLog;
        // Logs `event` with the time since `start`.
        std::function<void(std::string_view event, std::chrono::nanoseconds start)> logTimed;
        std::function<std::chrono::nanoseconds()> now;
        // Runs `action` after `delay` unless the screen has left meanwhile.
        std::function<void(std::chrono::milliseconds delay, std::function<void()> action)> after;
        // False once the screen has left: a read or an engine report that comes back later does
        // nothing.
        std::function<bool()> visiting;
    };

    SketchOpening(QUuid sketch, RecordingSession& session, SorvStore& store, SorvAudioEngine& engine,
                  RecordingStatus& status, Services services, QObject* parent = nullptr);
    ~SketchOpening() override;

    // Runs the startup task; the tape comes in later, then `engineReady` and the arm follow.
    void start();
    bool isEngineReady() const { return engineReady_; }
    // Stops an arm still waiting for the device, without recording (the user is leaving).
    void cancelArm();

signals:
    void engineReady();

private:
    void tapeIn(bool armed);

    QUuid sketch_;
    SorvAudioEngine& engine_;
    RecordingStatus& status_;
    Services services_;
    std::unique_ptr<TapeLoader> tapeLoader_;
    std::unique_ptr<IntentArm> intentArm_;
    bool engineReady_ = false;
};

} // namespace sorv
