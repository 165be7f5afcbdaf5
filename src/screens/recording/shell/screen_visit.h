#pragma once

// One visit of the recording screen to its sketch, around the startup task: appearing (the MIDI
// handlers and the colour override borrowed from whoever held them, motion and ink for the vibe,
// the view, colour, vibe and loop the sketch saved, the engine's take cuts), the sketch following
// every vibe change, going to the background, a take the audio interrupted, and the leave step,
// which gives back what was borrowed, commits a running take, closes the screen's ways out, stops
// the engine and deletes the sketch if it stayed empty (no audio, and no lost take on record) or
// saves it.
//
// Threads: main thread only.

#include "screens/recording/shell/screen_ownership.h"

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>
#include <string_view>

namespace sorv {

class MotionManager;
class RecordingCanvas;
class RecordingSession;
class SorvAudioEngine;
class SorvMIDI;
class SorvRecordRequest;
class SorvStore;
class SorvTweaks;
struct CanvasSimulationSet;
struct Rgba;

class ScreenVisit : public QObject {
    Q_OBJECT

public:
    // What the visit borrows and reports to. The pointers may be none (nothing to borrow or give
    // back); the screen fills every function member.
    struct Services {
        // The app-wide MIDI controller whose handlers the screen installs while it shows, and who
        // currently holds them and the colour override.
        SorvMIDI* midi = nullptr;
        ScreenOwnership* ownership = nullptr;
        // The process's start-recording request, whose hold on this sketch the leave step lets go.
        SorvRecordRequest* request = nullptr;
        // The palette's accents for a picked colour; the leave step hands back the vibe's own.
        std::function<void(std::optional<Rgba> color)> applyPickedColor;
        // The screen's ways out (share, video) close as the visit ends.
        std::function<void()> closeWaysOut;
        // A take was committed during the visit: the sketch and its duration text.
        std::function<void(const QUuid& id, const QString& duration)> onExitSaved;
        std::function<void(std::string_view event, const QString& detail)> log;
    };

    // The session, the engine, the canvas and the rest outlive the visit.
    ScreenVisit(RecordingSession& session, SorvStore& store, SorvAudioEngine& engine, SorvTweaks& tweaks,
                MotionManager& motion, CanvasSimulationSet& simulations, RecordingCanvas& canvas, Services services,
                QObject* parent = nullptr);

    void appear();
    // Commits a running take and reports the visit, once for each take committed.
    void finishVisit();
    // The leave step; runs once, later calls do nothing.
    void exit();
    bool hasExited() const { return exited_; }
    // The window hidden or minimised, or the app quitting: keep what would be lost.
    void enterBackground();
    // The engine lost its audio: a running take ends where it stopped.
    void handleRecordingInterrupted();

private:
    void installMIDIHandlers();
    void releaseBorrowed();
    void restoreVibe();
    void restoreLoop();
    void onVibeChange();
    void saveViewState();
    bool isEmptySketch() const;

    RecordingSession& session_;
    SorvStore& store_;
    SorvAudioEngine& engine_;
    SorvTweaks& tweaks_;
    MotionManager& motion_;
    CanvasSimulationSet& simulations_;
    RecordingCanvas& canvas_;
    Services services_;
    ScreenOwnership::Token ownership_ = 0;
    QMetaObject::Connection vibeConnection_;
    bool exited_ = false;
};

} // namespace sorv
