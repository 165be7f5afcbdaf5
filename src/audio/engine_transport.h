#pragma once

// The engine's transport: the tape it plays with its loudness normalisation, play, stop, seek,
// the loop, and starting and stopping takes into a tape (and a layer's own tape). Each operation
// writes what the render pass reads at its next block, through the render core's commands; none
// touches samples. It keeps the tapes the render thread reads alive until the command that
// replaced each one has been carried out. The engine that owns it hands it out
// (SorvAudioEngine::transport()): callers play, seek and record through it.
//
// Threads: this object and its properties live on the main thread. The render thread reads the
// tapes it hands over, and the loudness scan of a loaded tape runs on a worker that only reads
// that tape and sends its result back here.

#include "audio/engine_error.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace sorv {

class EngineRenderCore;
class EngineRunner;
class EngineUITimer;
class RenderHandOffReader;
class SorvTape;

class EngineTransport final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isPlaying READ isPlaying WRITE setPlaying NOTIFY isPlayingChanged)
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY isRecordingChanged)
    Q_PROPERTY(double currentTime READ currentTime NOTIFY currentTimeChanged)
    Q_PROPERTY(double duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(bool tapeFull READ tapeFull NOTIFY tapeFullChanged)

public:
    struct StartRecordingResult {
        std::shared_ptr<SorvTape> tape;
        std::optional<EngineError> error;
    };
    // Starts the engine that owns this transport: queued, or here and now when `now` (for a
    // take, whose first sample then finds the engine's effects in place); true when it runs
    // afterwards.
    using StartEngine = std::function<bool(bool now)>;

    EngineTransport(EngineRenderCore& core, EngineRunner& runner, RenderHandOffReader& handOffs,
                    EngineUITimer& uiTimer, StartEngine startEngine, QObject* parent = nullptr);
    ~EngineTransport() override;

    bool isPlaying() const { return isPlaying_; }
    void setPlaying(bool playing); // a pause keeps the position
    bool isRecording() const { return isRecording_; }
    double currentTime() const { return currentTime_; }
    void setCurrentTime(double seconds);
    double duration() const { return duration_; }
    bool tapeFull() const { return tapeFull_; }
    bool recordLoopActive() const { return recordLoopActive_; }
    // Whether a loaded tape's peak sets the gain; off keeps it at 1 (the user's RAW playback).
    bool normalizePlayback() const { return normalizePlayback_; }
    void setNormalizePlayback(bool on) { normalizePlayback_ = on; }
    const std::shared_ptr<SorvTape>& tape() const { return tape_; }
    const std::shared_ptr<SorvTape>& layerTape() const { return layerTape_; }
    // The rate to ask the device for: the loaded tape's (48 kHz before any).
    unsigned requestedRate() const { return requestedRate_; }
    // Replaced tapes the render thread may still read.
    bool holdsRetiredTapes() const { return !retired_.empty(); }
    // Every tape the render thread may read: the tape, the layer's and the replaced ones.
    std::vector<std::shared_ptr<SorvTape>> tapesInUse() const;

    // Positions in seconds of the tape's rate, sample positions in frames of it.
    // Makes `tape` the engine's tape; tapeLoaded() follows. The loudness follows `peak` when the
    // caller already knows the tape's peak (its largest absolute sample), or else a scan of the
    // tape on a worker. No tape takes the engine's off (the render thread lets go of it at its
    // next block).
    void loadTape(std::shared_ptr<SorvTape> tape, std::optional<float> peak = std::nullopt);
    void play(double fromSeconds);
    void stop();
    void seek(double seconds);
    void setPlayhead(double seconds);
    void setLoop(bool active, double startSeconds, double endSeconds);
    void refreshDuration();
    // Starts the engine here and now unless a take records already. Without a tape the take goes
    // into the loaded one, or a fresh one.
    StartRecordingResult startRecording(std::shared_ptr<SorvTape> tape = nullptr, std::int64_t startSample = 0,
                                        bool keepPosition = false, std::shared_ptr<SorvTape> layerTape = nullptr);
    std::int64_t stopRecording();

    // ---- The owning engine's own: each UI tick, and its start and end ----
    // Each UI tick. While a take records: the tape's memory ahead of the recording position and
    // the layer's ahead of its end are mapped, so the render thread never waits on the kernel for
    // a fresh page.
    void mapTapesAhead();
    // Each UI tick while the head moves: the tape's pages the head reaches next (the loop's start
    // after its end) and the layer's ahead of its end are read, so the render thread finds their
    // mappings warm (SorvTape::touchAhead).
    void warmTapesAhead();
    // Whether the tape ran out of room.
    void followTapeFull();
    // The playhead follows the render thread, and a play that reached the end stops.
    void followPlayhead();
    // Lets go of the replaced tapes that the render thread is done with.
    void releaseRetired();

signals:
    void isPlayingChanged();
    void isRecordingChanged();
    void currentTimeChanged();
    void durationChanged();
    void tapeFullChanged();
    void tapeLoaded();

private:
    void setRecording(bool recording);
    void setDuration(const SorvTape& tape);
    void installTape(std::shared_ptr<SorvTape> tape);
    void installLayerTape(std::shared_ptr<SorvTape> tape);
    void retire(std::shared_ptr<SorvTape> tape);
    double sessionRate() const;

    EngineRenderCore& core_;
    EngineRunner& runner_;
    RenderHandOffReader& handOffs_;
    EngineUITimer& uiTimer_;
    StartEngine startEngine_;

    bool isPlaying_ = false;
    bool isRecording_ = false;
    double currentTime_ = 0;
    double duration_ = 0;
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
    unsigned requestedRate_ = 48000;
};

} // namespace sorv
