#pragma once

// The start-recording request's arm on an opening screen: it starts the device at once and waits
// for it, so the take records before the screen's view is built (the main thread is busy building
// it next, and would hear the warm-up's report only then). A device that does not come up at once
// is waited for: the arm records as soon as the engine reports running, checked again every
// kArmPoll until kArmPolls checks have passed; an engine that never runs shows "mic busy" for
// kMicBusyShown. A take the user started meanwhile ends the wait.
//
// Threads: main thread only. The polls wait through the screen's guarded delay, so none runs once
// the screen has left.

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <string_view>

namespace sorv {

class RecordingStatus;
class SorvAudioEngine;
class TakeRecorder;

class IntentArm : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kArmPoll{100};
    static constexpr int kArmPolls = 60;
    static constexpr std::chrono::milliseconds kMicBusyShown{4000};

    // What the arm waits and reports through; the screen fills every member.
    struct Services {
        // Runs `action` after `delay` unless the screen has left meanwhile.
        std::function<void(std::chrono::milliseconds delay, std::function<void()> action)> after;
        std::function<void(std::string_view event, const QString& detail)> log;
        // False once the screen has left: the engine's reports no longer start a take.
        std::function<bool()> visiting;
    };

    IntentArm(SorvAudioEngine& engine, TakeRecorder& take, RecordingStatus& status, Services services,
              QObject* parent = nullptr);

    // Starts the engine and records, or waits for it; the status shows the arm until it records
    // or gives up.
    void start();
    // Stops waiting without recording (the user is leaving the screen) and clears the arm's status.
    void cancel();

private:
    void check();
    void end();

    SorvAudioEngine& engine_;
    TakeRecorder& take_;
    RecordingStatus& status_;
    Services services_;
    QMetaObject::Connection watch_;
    int polls_ = -1; // polls so far; -1 when no arm waits
};

} // namespace sorv
