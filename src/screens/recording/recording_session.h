#pragma once

// The recording screen's logic for one open sketch, without its views: the take (arm, record,
// commit, the layers cut at loop wraps and relocations, let it loop), the transport and its keys,
// the loop and vibe actions, MIDI, and clearing the sketch. It holds the screen's look
// (RecordingLook), which it reads when it cuts a layer and follows into the engine (loudness) and
// the sketch (a picked colour). The views bind to the properties; the frame tick and the canvas
// read the timeline through timeline().
//
// Threads: main thread only. The engine's calls are synchronous; the waits of a take (the save of
// the previous take, the record tail) go through the injected scheduler and the take saver, and
// the heavy scans (spectral pictures, the loudness peak, wiping a tape) through the injected
// offload, whose results come back on the main thread. Every continuation checks that the session
// and the engine still exist, so one that outlives the screen does nothing.

#include "audio/midi/sorv_midi_action.h"
#include "look/rgba.h"
#include "look/sorv_vibe.h"
#include "screens/recording/recording_look.h"
#include "screens/recording/timeline_mapping.h"
#include "store/sorv_recording.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <chrono>
#include <cstdint>
#include <deque>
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

class RecordingSession : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isOverdubbing READ isOverdubbing NOTIFY takeStateChanged)
    Q_PROPERTY(bool isArming READ isArming NOTIFY takeStateChanged)
    Q_PROPERTY(bool recRefused READ recRefused NOTIFY takeStateChanged)
    Q_PROPERTY(bool takeCut READ takeCut NOTIFY takeStateChanged)
    Q_PROPERTY(
        bool showMicDeniedAlert READ showMicDeniedAlert WRITE setShowMicDeniedAlert NOTIFY showMicDeniedAlertChanged)
    Q_PROPERTY(bool loopActive READ loopActive NOTIFY loopChanged)
    Q_PROPERTY(double loopStart READ loopStart NOTIFY loopChanged)
    Q_PROPERTY(double loopEnd READ loopEnd NOTIFY loopChanged)
    Q_PROPERTY(bool joystickActive READ joystickActive NOTIFY joystickChanged)
    Q_PROPERTY(bool confirmClear READ confirmClear WRITE setConfirmClear NOTIFY confirmClearChanged)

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
        CanvasHooks canvas;
        // The picked take colour for the palette's accents (the theme); nothing leaves the vibe's own.
        std::function<void(std::optional<Rgba> color)> applyPickedColor;
        // The user defaults ("sorv.lastVibe", "sorv.normalizePlayback", "sorv.minimalUI"); none
        // stores nothing.
        QSettings* defaults = nullptr;

        // The same with every unset member filled in: the real thing (perfLog, Qt timers, the
        // global thread pool, the current date) or nothing (the haptics, the training marks, the
        // picked colour, the canvas resets).
        Services completed() const;
    };

    RecordingSession(SorvRecording sketch, SorvStore& store, SorvAudioEngine& engine, SorvTweaks& tweaks,
                     Services services, QObject* parent = nullptr);
    ~RecordingSession() override;

    // ---- The sketch and its tape ----
    const SorvRecording& sketch() const { return local_; }
    std::shared_ptr<SorvTape> tape() const { return tape_; }
    // The tape the screen opened (or nothing for a sketch that never recorded).
    void setTape(std::shared_ptr<SorvTape> tape) { tape_ = std::move(tape); }
    // The working copy, for what the screen's lifecycle brings in (the opened tape's length, the
    // view and colour restored); saveSketch() writes it, a failure ignored.
    SorvRecording& workingCopy() { return local_; }
    void saveSketch();
    // The title field: every keystroke renames the working copy; submitting saves it as typed
    // (an empty name stays empty). A failed save is ignored: the exit commit saves it again.
    void setName(const QString& name);
    void submitName();
    // Gives every layer saved without a spectral picture its picture, made from the sketch's tape
    // over the layer's span, one layer after another in the background; the sketch is saved
    // once they are all in. Called once the tape is open.
    void analyzeMissingSpectra();
    // Hands the engine's loop wraps and take splits to this session (at every appearance).
    void connectTakeCuts();

    // ---- Take ----
    bool isOverdubbing() const { return isOverdubbing_; }
    bool isArming() const { return !pendingArm_.isNull(); }
    bool recRefused() const { return recRefused_; }
    void setRecRefused(bool refused);
    // The audio died during the last take.
    bool takeCut() const { return takeCut_; }
    void setTakeCut(bool cut);
    bool showMicDeniedAlert() const { return showMicDeniedAlert_; }
    void setShowMicDeniedAlert(bool shown);
    bool tookThisVisit() const { return tookThisVisit_; }
    void setTookThisVisit(bool took) { tookThisVisit_ = took; }
    std::int64_t liveStartSample() const { return liveStartSample_; }
    std::int64_t liveCaptureStart() const { return liveCaptureStart_; }
    const std::deque<std::int64_t>& pendingRelocateStarts() const { return pendingRelocateStarts_; }
    // Seconds recorded in the running take, across its cuts.
    double takeElapsedSeconds() const;

    Q_INVOKABLE void toggleRecord();
    Q_INVOKABLE void finishTake();
    // Stops capture and commits the take; the sketch's tape when a take was committed.
    std::shared_ptr<SorvTape> commitTake();
    void cutSplitLayer(const QList<float>& levels, std::int64_t frames, std::int64_t jumpedTo);
    void cutLoopLayer(const QList<float>& levels, std::int64_t frames, std::int64_t jumpedTo);
    // Where the take (or playback) is now, in seconds, unwrapped.
    double takeEndSeconds() const;
    // The same, folded into the loop during a looped take.
    double loopPlayheadSeconds() const;

    // ---- Transport ----
    Q_INVOKABLE void togglePlay();
    Q_INVOKABLE void stopTransport();
    Q_INVOKABLE void returnToZero();
    Q_INVOKABLE void playStopKey();
    // Relocation to `seconds` (a tap on the canvas or the strip): queued as a split during a take.
    Q_INVOKABLE void relocate(double seconds);
    // Moves the running take to `seconds` from the canvas or the strip: the frame is queued as a
    // split, the engine seeks, the "move-mid-take" step is marked; `withHaptic` adds a soft impact.
    void relocateTake(double seconds, bool withHaptic);
    // The screen's keys without modifiers: space, "r", "w". True when the key was taken.
    bool handleKey(const QString& text);
    bool ensurePlayerLoaded();

    // ---- Loop ----
    bool loopActive() const { return loopActive_; }
    double loopStart() const { return loopStart_; }
    double loopEnd() const { return loopEnd_; }
    // A loop change from a marker or strip drag, or the sketch's saved loop: pushed and stored.
    void setLoop(bool active, double start, double end);
    Q_INVOKABLE void toggleLetItLoop();
    Q_INVOKABLE void setLoopIn();
    Q_INVOKABLE void setLoopOut();
    void persistLoop();

    // ---- Look, vibe, pad ----
    // The screen's look (zen mode, paint mode, the picked colour, loudness, the vibe); a colour
    // picked there is kept with the sketch, the loudness switch reaches the engine.
    RecordingLook& look() { return look_; }
    const RecordingLook& look() const { return look_; }
    // The sketch's own colour in the current vibe.
    Rgba displayColor() const;
    Q_INVOKABLE void stepVibe(int step);
    bool joystickActive() const { return joystickActive_; }
    std::pair<double, double> joystickValue() const { return joystickValue_; }
    void padPressChange(bool pressed);
    void padValueChange(float x, float y);
    float padX() const;
    float padY() const;
    void setPadX(float x);
    void setPadY(float y);

    // ---- MIDI ----
    void handleMIDIAction(SorvMIDIAction action);
    void handleMIDIContinuous(SorvMIDIAction action, float value);
    void handleMIDIProgram(int program);
    double zoomX() const { return zoomX_; }
    void setZoomX(double zoom) { zoomX_ = zoom; }
    // Set by a pinch; a take start clears it, handing the zoom back to the auto-zoom.
    bool userZoomed() const { return userZoomed_; }
    void setUserZoomed(bool zoomed) { userZoomed_ = zoomed; }

    // ---- Clearing ----
    bool confirmClear() const { return confirmClear_; }
    void setConfirmClear(bool shown);
    static QString clearConfirmMessage();
    static QString clearConfirmAction();
    static QString clearKeepAction();
    Q_INVOKABLE void clearSketch();

    // ---- Timeline (every frame) ----
    TimelineInputs timelineInputs() const;
    std::optional<WaveformLayer> liveTakeLayer() const;
    std::int64_t timelineFrames() const;
    std::optional<double> cursorFraction() const;
    std::vector<float> columnPeaks(int count) const;
    std::vector<InkBand> inkBands() const;

    // ---- Playback loudness ----
    void recomputeNormalization();

    void markTraining(const QString& step) const;
    void softImpact() const { haptic(); }

    std::optional<double> overdubPos() const { return overdubPos_; }
    void setOverdubPos(std::optional<double> seconds) { overdubPos_ = seconds; }
    std::optional<double> camXUser() const { return camXUser_; }
    void setCamXUser(std::optional<double> x) { camXUser_ = x; }

signals:
    void takeStateChanged();
    void showMicDeniedAlertChanged();
    void loopChanged();
    void joystickChanged();
    void confirmClearChanged();
    // The sketch's layers or length changed (a cut, a commit, a spectral picture, a clear).
    void sketchChanged();

private:
    // take_capture.cpp
    void startTake();
    void enqueueArm(const QUuid& arm);
    void runNextArm();
    void armAfterSave(const QUuid& arm);
    void armNewTape(const QUuid& arm);
    void armOnTape(const QUuid& arm);
    void armStartFailed(const QUuid& arm, const QString& description);
    void armDone();
    bool isArmCurrent(const QUuid& arm);
    void armFailed();
    void awaitRecordTail(std::function<void()> done, int polls = 0);
    WaveformLayer newTakeLayer(std::int64_t start, std::int64_t length, double rate,
                               std::pair<std::vector<WaveformStroke>, float> strokes) const;
    void refreshLayerSnapshot(std::shared_ptr<SorvTape> layerTape, std::int64_t from, std::int64_t to,
                              std::size_t index);
    // Analyses frames [from, to) of `tape` for layer `index`, then calls `landed` on the main
    // thread with whether the picture landed on that layer (false when the layer changed or the
    // sketch was cleared meanwhile, or the session is gone: then `landed` is not called).
    void analyzeLayer(const SorvTape& tape, std::int64_t from, std::int64_t to, std::size_t index,
                      std::function<void(bool landed)> landed);
    void analyzeMissingFrom(std::size_t index, std::size_t end, std::uint64_t generation, bool anyLanded);
    void setTakeFlags(bool overdubbing, const QUuid& arm);

    // layer_cuts.cpp
    void letItLoopTask();
    void appendCutLayer(WaveformLayer layer, std::int64_t captureFrom, std::int64_t captureTo);

    void haptic() const;
    void log(std::string_view event, const QString& detail) const;
    void canvas(const std::function<void()>& hook) const;
    void pushLoop();
    void keepPickedColor(std::optional<Rgba> color);

    SorvRecording local_;
    SorvStore& store_;
    QPointer<SorvAudioEngine> engine_;
    SorvTweaks& tweaks_;
    Services services_;
    RecordingLook look_;

    std::shared_ptr<SorvTape> tape_;
    bool isOverdubbing_ = false;
    QUuid pendingArm_;
    std::deque<QUuid> armQueue_;
    bool armRunning_ = false;
    std::int64_t liveStartSample_ = 0;
    double overdubStartTime_ = 0.0;
    std::int64_t liveCaptureStart_ = 0;
    std::deque<std::int64_t> pendingRelocateStarts_;
    bool recRefused_ = false;
    bool takeCut_ = false;
    bool showMicDeniedAlert_ = false;
    bool tookThisVisit_ = false;
    std::optional<double> overdubPos_;
    // Bumped by every clear, so a spectral picture never lands on a layer of the wiped sketch.
    std::uint64_t clearGeneration_ = 0;

    bool loopActive_ = false;
    double loopStart_ = 0.0;
    double loopEnd_ = 0.0;

    bool joystickActive_ = false;
    std::pair<double, double> joystickValue_{0.0, 0.0};
    double zoomX_ = 1.0;
    bool userZoomed_ = false;
    std::optional<double> camXUser_;
    bool confirmClear_ = false;
};

} // namespace sorv
