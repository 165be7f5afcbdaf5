#pragma once

// Opens the sketch's tape when its screen starts: the take still being saved, or the tape file
// (no further than the sketch's length, which the store's load made follow the audio the file
// holds; a longer file is logged, as is one that ends before what it set out to read) read off
// the main thread a piece at a time, straight into the tape it fills, each piece's
// arrival reported to the session's TapeArrival (the screen shows what has arrived and waits
// for the rest before it plays or records). Once all is in, a legacy one-channel file is
// rewritten in the two-channel form, the sketch's length and channel flag follow the tape, a
// sketch without layers gets one overview layer (worked out from the pieces as they arrive),
// layers saved without a spectral picture get theirs, and the engine's player loads it. A read that fails leaves the sketch as it was and
// says so (TapeArrival::unreadable).
//
// Threads: the loader lives on the main thread. The file is read through the session's offload:
// the worker alone writes the arriving tape, which nobody else holds until the read ends, and
// posts each piece's count to the main thread. The worker stops at its next piece once the
// loader is gone, the visit has ended or the sketch was cleared (TapeArrival::abandon), and what
// it read is dropped.

#include "store/model/waveform_stroke.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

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
        // Logs from the worker that reads the file, as its read starts and ends (any thread; may
        // be empty).
        std::function<void(std::string_view event, const QString& detail)> workerLog;
        // Logs `event` with the time since `start`.
        std::function<void(std::string_view event, std::chrono::nanoseconds start)> logTimed;
        std::function<std::chrono::nanoseconds()> now;
        // False once the screen has left: a read that comes back later does nothing.
        std::function<bool()> visiting;
    };

    TapeLoader(RecordingSession& session, SorvStore& store, SorvAudioEngine& engine, Services services,
               QObject* parent = nullptr);
    ~TapeLoader() override;

    // Loads the tape, then calls `done` (also when there is none, it could not be read or the
    // sketch was cleared meanwhile; never once the visit has ended).
    void load(std::function<void()> done);

private:
    struct Reading;
    void readFile(const QString& path, bool legacyMono, std::int64_t frames, std::function<void()> done);
    void arrived(const std::shared_ptr<Reading>& reading, std::int64_t frames);
    void readEnded(const std::shared_ptr<Reading>& reading, bool legacyMono, std::function<void()> done);
    bool current(const Reading& reading) const;
    // `peakRead` is the loudest sample of a tape read from its file, `overviewRead` the strokes of
    // its overview layer worked out as it arrived; none for the take still being saved (nor the
    // strokes for a sketch with layers, or a tape that came in short).
    void tapeRead(std::shared_ptr<SorvTape> tape, std::optional<float> peakRead,
                  std::optional<std::vector<WaveformStroke>> overviewRead, bool legacyMono,
                  std::function<void()> done);
    void installTape(std::shared_ptr<SorvTape> tape, bool stereoOnDisk);
    // A sketch without layers gets one overview layer: `strokesRead` when given, else worked out
    // from the tape.
    void addOverviewLayer(const SorvTape& tape, std::optional<std::vector<WaveformStroke>> strokesRead);

    RecordingSession& session_;
    SorvStore& store_;
    SorvAudioEngine& engine_;
    Services services_;
    // The read in flight, if any.
    std::shared_ptr<Reading> reading_;
};

} // namespace sorv
