#pragma once

// One open sketch on the recording screen, without its views: the working copy and its tape, and
// the parts that work on them: the takes (TakeRecorder), the layers' spectral pictures
// (LayerSonograms), the transport (SessionTransport), the loop (SessionLoop), the screen's look
// (RecordingLook), which the takes read when they cut a layer and the session follows into the
// engine (loudness) and the sketch (a picked colour), the spatial pad (SessionPad), the MIDI
// controller's actions (SessionMIDI), clearing (SketchClearing), the canvas's camera state
// (SessionCamera) and the timeline the frame tick and the canvas read every frame
// (SessionTimeline). Itself it keeps the working copy, the tape and how much of it has arrived
// (TapeArrival), saving and renaming, loading the tape into the player, and the playback loudness. The views bind to the parts' properties.
//
// The parts never reach each other through the session: each is handed, when it is made, the
// other parts it uses, and the uses run one way only (the transport reads the loop, the loop never
// the transport; the MIDI actions drive the take, the transport, the loop and the pad, none of
// which knows of them).
//
// Threads: main thread only. The engine's calls are synchronous; the waits of a take (the save of
// the previous take, the record tail) go through the injected scheduler and the take saver, and
// the heavy scans (spectral pictures, the loudness peak, wiping a tape) through the injected
// offload, whose results come back on the main thread. Every continuation checks that its part
// and the engine still exist, so one that outlives the screen does nothing.

#include "look/rgba.h"
#include "platform/files/file_error.h"
#include "session/layer_sonograms.h"
#include "session/recording_look.h"
#include "session/session_camera.h"
#include "session/session_loop.h"
#include "session/session_midi.h"
#include "session/session_pad.h"
#include "session/session_timeline.h"
#include "session/session_transport.h"
#include "session/sketch_clearing.h"
#include "session/take_recorder.h"
#include "session/tape_arrival.h"
#include "store/model/sorv_recording.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

class QSettings;

namespace sorv {

class SorvAudioEngine;
class SorvStore;
class SorvTape;
class SorvTweaks;
class TapeReader;

class RecordingSession : public QObject {
    Q_OBJECT
    // The clear confirmation and the clear.
    Q_PROPERTY(sorv::SketchClearing* clearing READ clearingObject CONSTANT)

public:
    // The canvas simulations a take or a clear resets; the screen that owns them fills these in
    // before the session is made.
    struct CanvasHooks {
        std::function<void()> clearWaterfall;
        std::function<void()> resetBlockWall;
        std::function<void()> resetInk;
        std::function<void()> resetLeaves;
        std::function<void()> armCursorArrival;
    };

    // What the session does beyond the sketch, the store and the engine. The session and its screen
    // use it completed(): no member they call is ever empty.
    struct Services {
        std::function<void()> softImpact;
        std::function<void()> selection;
        std::function<void(const QString& step)> markTraining;
        std::function<void(std::string_view event, std::string_view detail)> log;
        // Runs `action` on the main thread after `delay`.
        std::function<void(std::chrono::milliseconds delay, std::function<void()> action)> after;
        // Runs `work` off the main thread, then `done` on the main thread.
        std::function<void(std::function<void()> work, std::function<void()> done)> offload;
        // The spectral picture (96 columns × 6 bands) of tape frames [from, to), in two steps:
        // called on the main thread, it copies out the audio it reads (the engine may write the
        // tape meanwhile) and returns the analysis, which runs off the main thread. None: layers
        // get no spectral picture.
        std::function<std::function<std::vector<float>()>(const SorvTape& tape, std::int64_t from, std::int64_t to)>
            analyzeSpectrum;
        std::function<Date()> now;
        // Reads the next piece of the sketch's tape file into `into`, on the worker that loads it
        // (TapeReader::readNext).
        std::function<FileResult<std::int64_t>(TapeReader& reader, float* into, std::int64_t maxFrames)> readTapePiece;
        CanvasHooks canvas;
        // The picked take colour for the palette's accents (the theme); nothing leaves the vibe's own.
        std::function<void(std::optional<Rgba> color)> applyPickedColor;
        // The user defaults ("sorv.lastVibe", "sorv.normalizePlayback", "sorv.minimalUI"); none
        // stores nothing.
        QSettings* defaults = nullptr;

        // The same with every unset member filled in: the real thing (perfLog, Qt timers, the
        // global thread pool, the current date, the tape file's reader) or nothing (the haptics,
        // the training marks, the picked colour, the canvas resets).
        Services completed() const;
    };

    RecordingSession(SorvRecording sketch, SorvStore& store, SorvAudioEngine& engine, SorvTweaks& tweaks,
                     Services services, QObject* parent = nullptr);
    ~RecordingSession() override;

    // ---- The sketch and its tape ----
    const SorvRecording& sketch() const { return local_; }
    const std::shared_ptr<SorvTape>& tape() const { return tape_; }
    // The tape the screen opened (or nothing for a sketch that never recorded).
    void setTape(std::shared_ptr<SorvTape> tape) { tape_ = std::move(tape); }
    // How much of the tape has arrived from its file while the screen opens.
    TapeArrival& arrival() { return arrival_; }
    const TapeArrival& arrival() const { return arrival_; }
    // The player holds the tape lazily: before playing or relocating, this loads it when the
    // player holds nothing yet. False without an engine, without a tape, or with an empty one.
    bool ensurePlayerLoaded();
    // The working copy, for what the screen's lifecycle brings in (the opened tape's length, the
    // view and colour restored) and the parts' changes; saveSketch() writes it, a failure ignored.
    SorvRecording& workingCopy() { return local_; }
    void saveSketch();
    // The title field: every keystroke renames the working copy; submitting saves it as typed
    // (an empty name stays empty). A failed save is ignored: the exit commit saves it again.
    void setName(const QString& name);
    void submitName();

    SorvStore& store() const { return store_; }
    // The engine, or none once it is gone.
    SorvAudioEngine* engine() const;
    const Services& services() const { return services_; }

    // ---- The parts ----
    TakeRecorder& take() { return take_; }
    LayerSonograms& spectra() { return spectra_; }
    const TakeRecorder& take() const { return take_; }
    SessionTransport& transport() { return transport_; }
    SessionLoop& loop() { return loop_; }
    const SessionLoop& loop() const { return loop_; }
    SessionPad& pad() { return pad_; }
    SessionMIDI& midi() { return midi_; }
    SketchClearing& clearing() { return clearing_; }
    SessionCamera& camera() { return camera_; }
    const SessionCamera& camera() const { return camera_; }
    const SessionTimeline& timeline() const { return timeline_; }

    // ---- Look ----
    // The screen's look (zen mode, paint mode, the picked colour, loudness, the vibe); a colour
    // picked there is kept with the sketch, the loudness switch reaches the engine.
    RecordingLook& look() { return look_; }
    const RecordingLook& look() const { return look_; }
    // The sketch's own colour in the current vibe.
    Rgba displayColor() const;

    // ---- Playback loudness ----
    void recomputeNormalization();

    void markTraining(const QString& step) const;
    void softImpact() const { services_.softImpact(); }

signals:
    // The sketch's layers or length changed (a cut, a commit, a spectral picture, a clear).
    void sketchChanged();

private:
    void keepPickedColor(std::optional<Rgba> color);
    SketchClearing* clearingObject() { return &clearing_; }

    SorvRecording local_;
    SorvStore& store_;
    QPointer<SorvAudioEngine> engine_;
    SorvTweaks& tweaks_;
    Services services_;
    RecordingLook look_;

    std::shared_ptr<SorvTape> tape_;
    TapeArrival arrival_;
    // Each part gets the others it uses; none uses one that uses it.
    SessionCamera camera_;
    LayerSonograms spectra_{*this};
    TakeRecorder take_{*this, spectra_, camera_, look_};
    SessionTimeline timeline_{*this, take_, look_};
    SessionLoop loop_{*this, take_, timeline_, camera_, look_};
    SessionTransport transport_{*this, take_, loop_, camera_};
    SessionPad pad_{*this};
    SessionMIDI midi_{*this, tweaks_, {take_, transport_, loop_, pad_}};
    SketchClearing clearing_{*this, {take_, spectra_, loop_, camera_}};
};

} // namespace sorv
