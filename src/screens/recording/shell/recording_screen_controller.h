#pragma once

// One open sketch's screen, without its views: it owns the screen's audio engine, the recording
// session on it, the canvas simulations with the canvas host's model, the status stack and the
// screen's parts, and wires them to each other:
//   - SketchOpening: the startup task (the engine's warm-up, the tape, a start-recording arm);
//   - ScreenVisit: the visit around it (appear, vibe changes, going to the background, an
//     interrupted take, the leave step);
//   - SheetPresenter (`sheets`): which sheet shows;
//   - ShareWiring and VideoWiring: the ways out (share targets, sign-in, compose, the share sheet;
//     the screen video), whose controllers (`share`, `video`) have their sheets shown and closed
//     by the presenter.
// The screen's entry points (appear, startup, the leave step, …) hand over to these parts. The
// QML binds to the properties; the components in the screen's slots get `session`, `engine`,
// `canvas`, `status`, `sheets`, `share`, `video`, `transport`, `moons` and `settings` from here.
// The transport controls, the moon menus and the session settings' controller are the screen's
// too: it tells the transport when the engine is ready and detaches it when the screen is left or
// goes, and hands the settings the engine, the look and whether an effect works each time they
// show.
//
// Threads: main thread only. The tape file is read through the session's offload and comes back
// on the main thread; the arm poll and the sheet hand-offs wait through the screen's guarded
// delay (the session's `after`, checked against the visit). Both do nothing once the screen has
// left.

#include "screens/recording/shell/screen_ownership.h"
#include "screens/recording/shell/sheet_presenter.h"
#include "screens/share/share_services.h"
#include "session/recording_session.h"
#include "store/model/sorv_recording.h"

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QUuid>
#include <QVariant>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace sorv {

class Haptics;
class MoonMenus;
class MotionManager;
class RecordingCanvas;
class RecordingStatus;
class QXTrainingStore;
class ScreenVisit;
class SessionSettingsController;
class ShareController;
class ShareWiring;
class SocialPoster;
class SorvAudioEngine;
class SorvMIDI;
class SorvRecordRequest;
class SorvStore;
class SorvTape;
class SketchOpening;
class SorvTweaks;
class TransportControls;
class VideoCapture;
class VideoScreenController;
class VideoWiring;
struct CanvasSimulationSet;

class RecordingScreenController : public QObject {
    Q_OBJECT
    Q_MOC_INCLUDE("screens/recording/controls/transport_controls.h")
    Q_MOC_INCLUDE("screens/recording/controls/moon_menus.h")
    Q_MOC_INCLUDE("screens/settings/session_settings_controller.h")
    Q_MOC_INCLUDE("screens/recording/canvas/recording_canvas.h")
    Q_MOC_INCLUDE("audio/sorv_audio_engine.h")
    Q_MOC_INCLUDE("screens/recording/shell/recording_status.h")
    Q_MOC_INCLUDE("screens/share/share_controller.h")
    Q_MOC_INCLUDE("screens/video/video_screen_controller.h")
    Q_MOC_INCLUDE("look/sorv_tweaks.h")
    Q_PROPERTY(sorv::RecordingSession* session READ sessionObject CONSTANT)
    // The screen's look (zen mode, paint mode, the picked colour, loudness): the session's.
    Q_PROPERTY(sorv::RecordingLook* look READ lookObject CONSTANT)
    Q_PROPERTY(sorv::SorvAudioEngine* engine READ engineObject CONSTANT)
    // The canvas host's model: the camera, the frame tick over the screen's simulations, and
    // the handlers of the canvas, its gestures and the timeline strip.
    Q_PROPERTY(sorv::RecordingCanvas* canvas READ canvasObject CONSTANT)
    // The app's look settings (the vibe, the tuning values).
    Q_PROPERTY(sorv::SorvTweaks* tweaks READ tweaksObject CONSTANT)
    Q_PROPERTY(sorv::RecordingStatus* status READ statusObject CONSTANT)
    Q_PROPERTY(sorv::ShareController* share READ shareObject CONSTANT)
    // The screen's side of the app's screen video.
    Q_PROPERTY(sorv::VideoScreenController* video READ videoObject CONSTANT)
    Q_PROPERTY(QString sketchId READ sketchIdText CONSTANT)
    Q_PROPERTY(bool engineReady READ isEngineReady NOTIFY engineReadyChanged)
    // The sheet shown over the screen, and the session settings as a sheet or a panel.
    Q_PROPERTY(sorv::SheetPresenter* sheets READ sheetsObject CONSTANT)
    // The transport bar and cluster's state and actions, and the three moons' (the views bind the
    // transport's haptics).
    Q_PROPERTY(sorv::TransportControls* transport READ transportControls CONSTANT)
    Q_PROPERTY(sorv::MoonMenus* moons READ moonMenus CONSTANT)
    // The session settings' state and actions, whichever form (sheet or panel) shows them.
    Q_PROPERTY(sorv::SessionSettingsController* settings READ settingsController CONSTANT)
    // The words of the clear confirmation.
    Q_PROPERTY(QVariantMap dialogTexts READ dialogTexts CONSTANT)

public:
    // What the screen reaches beyond the sketch, the store and the engine. The screen keeps it with
    // every function member it calls filled in (see each member); the composition root fills all.
    struct Services {
        RecordingSession::Services session;
        // The process's start-recording request (an arm for this sketch, the hold on it).
        SorvRecordRequest* request = nullptr;
        // The app-wide MIDI controller whose handlers the screen installs while it shows, and
        // who currently holds them and the colour override.
        SorvMIDI* midi = nullptr;
        ScreenOwnership* ownership = nullptr;
        // The app-wide poster the share wiring posts through and follows.
        SocialPoster* poster = nullptr;
        // What the ways out use beyond the poster; the delay and the worker default to this
        // screen's own (`session.after` behind the visit's guard, `session.offload`).
        ShareServices share;
        // The app-wide screen video this screen starts, stops and shares, and what shows the
        // Videos folder in the file manager.
        VideoCapture* videoCapture = nullptr;
        std::function<void()> showVideosFolder;
        // The session settings' haptics and training marks (none: no haptic, no mark).
        Haptics* haptics = nullptr;
        QXTrainingStore* training = nullptr;
        // Creates a new empty sketch and opens it instead of this one (nothing when unset).
        std::function<void()> onNewProject;
        // The screen was left after a take was committed during the visit: the sketch and its
        // duration text (nothing when unset).
        std::function<void(const QUuid& id, const QString& duration)> onExitSaved;
        // A monotonic clock for the timed log steps; the steady clock when unset.
        std::function<std::chrono::nanoseconds()> clock;
    };

    RecordingScreenController(SorvRecording sketch, SorvStore& store, std::unique_ptr<SorvAudioEngine> engine,
                              SorvTweaks& tweaks, Services services, QObject* parent = nullptr);
    ~RecordingScreenController() override;

    RecordingSession& session() { return *session_; }
    SheetPresenter& sheets() { return *sheets_; }
    SorvAudioEngine& engine() { return *engine_; }
    RecordingStatus& status() { return *status_; }
    CanvasSimulationSet& simulations() { return *simulations_; }
    RecordingCanvas& canvas() { return *canvas_; }
    MotionManager& motion() { return *motion_; }
    ShareController& share();
    VideoScreenController& video();
    TransportControls* transportControls() const { return transport_.get(); }
    MoonMenus* moonMenus() const { return moons_.get(); }
    SessionSettingsController* settingsController() const { return settings_.get(); }
    QUuid sketchId() const { return id_; }
    // What the screen calls, as it keeps it.
    const Services& services() const { return services_; }

    // ---- The visit (its ScreenVisit's, the startup task its SketchOpening's) ----
    // The appear step: MIDI handlers, motion and ink for the vibe, the view, colour, vibe and loop
    // restored from the sketch, the engine's take cuts.
    void appear();
    // The startup task: the engine's warm-up, the sketch's tape, a pending start-recording arm.
    void startup();
    // Commits a running take and reports the visit (also before the top bar leaves the screen).
    Q_INVOKABLE void finishVisit();
    // The leave step; runs once, later calls do nothing.
    void exitCommit();
    bool hasExited() const;
    // The window hidden or minimised, or the app quitting: keep what would be lost.
    void enterBackground();
    // The engine lost its audio: a running take ends where it stopped.
    void handleRecordingInterrupted();
    bool isEngineReady() const;

    // ---- Presentation ----
    // Closes what is shown (a sheet or the settings panel) and asks for the clear confirmation
    // once it has gone (through the guarded delay).
    Q_INVOKABLE void confirmClearAfterHandOff();
    static QVariantMap dialogTexts();

    // ---- Navigation ----
    // Back to the library (the top bar's Library button); the visit is reported first.
    Q_INVOKABLE void leave();
    Q_INVOKABLE void newProject();

signals:
    void engineReadyChanged();
    void leaveRequested();

private:
    RecordingSession* sessionObject() const;
    RecordingLook* lookObject() const;
    SheetPresenter* sheetsObject() const;
    SorvAudioEngine* engineObject() const;
    RecordingCanvas* canvasObject() const;
    RecordingStatus* statusObject() const;
    ShareController* shareObject() const;
    VideoScreenController* videoObject() const;
    SorvTweaks* tweaksObject() const;
    QString sketchIdText() const { return id_.toString(QUuid::WithoutBraces); }

    // Points the session's canvas resets at this screen's simulations.
    void installCanvasHooks();
    void log(std::string_view event, const QString& detail = {}) const;
    // Runs `action` after `delay` unless the screen has left or gone meanwhile.
    void after(std::chrono::milliseconds delay, std::function<void()> action);
    std::chrono::nanoseconds now() const;
    // "(%.1fms)" for the time since `start`, then two spaces and `detail` when there is one.
    void logTimed(std::string_view event, std::chrono::nanoseconds start, const QString& detail = {}) const;

    QUuid id_;
    SorvStore& store_;
    SorvTweaks& tweaks_;
    std::unique_ptr<SorvAudioEngine> engine_;
    Services services_;
    std::unique_ptr<CanvasSimulationSet> simulations_;
    std::unique_ptr<MotionManager> motion_;
    std::unique_ptr<RecordingSession> session_;
    std::unique_ptr<SheetPresenter> sheets_;
    std::unique_ptr<RecordingCanvas> canvas_;
    std::unique_ptr<RecordingStatus> status_;
    std::unique_ptr<ShareWiring> share_;
    std::unique_ptr<VideoWiring> video_;
    std::unique_ptr<TransportControls> transport_;
    std::unique_ptr<MoonMenus> moons_;
    std::unique_ptr<SessionSettingsController> settings_;
    std::unique_ptr<SketchOpening> opening_;
    std::unique_ptr<ScreenVisit> visit_;
};

} // namespace sorv
