#pragma once

// Opens the sketch's tape when its screen starts: the take still being saved, or the tape file
// read off the main thread; a legacy one-channel file is rewritten in the two-channel form, the
// sketch's length and channel flag follow the tape, a sketch without layers gets one overview
// layer, layers saved without a spectral picture get theirs, and the engine's player loads it.
//
// Threads: main thread only. The file is read through the session's offload and comes back on
// the main thread, where it is dropped when the loader is gone or the visit has ended.

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <string_view>

namespace sorv {

class RecordingSession;
class SorvAudioEngine;
class SorvStore;
class SorvTape;

class TapeLoader : public QObject {
    Q_OBJECT

public:
    // What the loader reports to; the screen fills every member.
    struct Services {
        std::function<void(std::string_view event, const QString& detail)> log;
        // Logs `event` with the time since `start`.
        std::function<void(std::string_view event, std::chrono::nanoseconds start)> logTimed;
        std::function<std::chrono::nanoseconds()> now;
        // False once the screen has left: a read that comes back later does nothing.
        std::function<bool()> visiting;
    };

    TapeLoader(RecordingSession& session, SorvStore& store, SorvAudioEngine& engine, Services services,
               QObject* parent = nullptr);

    // Loads the tape, then calls `done` (also when there is none or it could not be read; never
    // once the visit has ended).
    void load(std::function<void()> done);

private:
    void tapeRead(std::shared_ptr<SorvTape> tape, bool fromFile, bool legacyMono, std::function<void()> done);
    void installTape(std::shared_ptr<SorvTape> tape, bool stereoOnDisk);
    void addOverviewLayer(const SorvTape& tape);

    RecordingSession& session_;
    SorvStore& store_;
    SorvAudioEngine& engine_;
    Services services_;
};

} // namespace sorv
