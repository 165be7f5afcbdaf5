#include "screens/recording/shell/recording_screen_controller.h"

#include "audio/sorv_audio_engine.h"
#include "canvas/painters/canvas_simulations.h"
#include "look/sorv_tweaks.h"
#include "platform/base/event_log.h"
#include "platform/motion/motion_manager.h"
#include "screens/recording/controls/moon_menus.h"
#include "screens/recording/canvas/recording_canvas.h"
#include "screens/recording/shell/recording_status.h"
#include "screens/recording/shell/screen_visit.h"
#include "screens/recording/shell/share_wiring.h"
#include "screens/recording/shell/sketch_opening.h"
#include "screens/recording/controls/transport_controls.h"
#include "screens/recording/shell/video_wiring.h"
#include "screens/settings/session_settings_controller.h"
#include "screens/share/share_controller.h"
#include "screens/video/video_screen_controller.h"
#include "store/sketches/sorv_store.h"

#include <QPointer>

#include <cmath>
#include <cstdio>

namespace sorv {

RecordingScreenController::RecordingScreenController(SorvRecording sketch, SorvStore& store,
                                                     std::unique_ptr<SorvAudioEngine> engine, SorvTweaks& tweaks,
                                                     Services services, QObject* parent)
    : QObject(parent), id_(sketch.id), store_(store), tweaks_(tweaks), engine_(std::move(engine)),
      services_(std::move(services))
{
    // What the screen and its parts call is never empty: an unset member is the real thing or
    // nothing (see the members).
    services_.session = services_.session.completed();
    if (!services_.clock)
        services_.clock = [] { return std::chrono::steady_clock::now().time_since_epoch(); };
    if (!services_.onNewProject)
        services_.onNewProject = [] {};
    if (!services_.onExitSaved)
        services_.onExitSaved = [](const QUuid&, const QString&) {};
    simulations_ = std::make_unique<CanvasSimulationSet>(services_.session.now().seconds);
    motion_ = std::make_unique<MotionManager>();
    log("detail.init", QStringLiteral("id=") + id_.toString(QUuid::WithoutBraces).left(8));
    installCanvasHooks();
    session_ = std::make_unique<RecordingSession>(std::move(sketch), store_, *engine_, tweaks, services_.session);
    // What waits through this delay does nothing once the screen has left or gone.
    auto guardedAfter = [this](std::chrono::milliseconds delay, std::function<void()> action) {
        after(delay, std::move(action));
    };
    sheets_ = std::make_unique<SheetPresenter>(SheetPresenter::Services{
        guardedAfter,
        // The share targets are the share wiring's sheet: it asks for the sibling app first.
        [this](SheetPresenter::Sheet sheet) {
            if (sheet != SheetPresenter::Sheet::shareTargets || share().showShareTargets())
                return true;
            share().openShareTargets();
            return false;
        }});
    // The effect chain is saved once its sheet has gone, however it was closed.
    connect(sheets_.get(), &SheetPresenter::dismissed, this, [this](SheetPresenter::Sheet sheet) {
        if (sheet == SheetPresenter::Sheet::effects)
            engine_->saveFXChain();
    });
    canvas_ = std::make_unique<RecordingCanvas>(*session_, *engine_, tweaks_, *simulations_, motion_.get());
    status_ = std::make_unique<RecordingStatus>(*engine_, *session_, store_, services_.session.softImpact);
    auto logStep = [this](std::string_view event, const QString& detail) { log(event, detail); };
    transport_ = std::make_unique<TransportControls>();
    transport_->setSession(session_.get());
    transport_->setEngine(engine_.get());
    moons_ = std::make_unique<MoonMenus>();
    moons_->setSession(session_.get());
    moons_->setEngine(engine_.get());
    settings_ = std::make_unique<SessionSettingsController>();
    settings_->setTweaks(&tweaks_);
    settings_->setTraining(services_.training);
    settings_->setHaptics(services_.haptics);
    settings_->setEngine(engine_.get());
    settings_->setLook(&session_->look());
    // Whether any effect slot works, as it is when the settings show.
    connect(sheets_.get(), &SheetPresenter::presentationChanged, this, [this, shown = false]() mutable {
        if (sheets_->sessionSettingsShown() && !shown)
            settings_->setFxActive(moons_->fxActive());
        shown = sheets_->sessionSettingsShown();
    });
    opening_ = std::make_unique<SketchOpening>(
        id_, *session_, store_, *engine_, *status_,
        SketchOpening::Services{
            services_.request, [this] { share().reopenSocialPost(); }, logStep,
            [](std::string_view event, const QString& detail) { perfLog(event, detail.toStdString()); },
            [this](std::string_view event, std::chrono::nanoseconds start) { logTimed(event, start); },
            [this] { return now(); }, guardedAfter, [this] { return !hasExited(); }});
    connect(opening_.get(), &SketchOpening::engineReady, this, [this] {
        transport_->setEngineReady(true);
        emit engineReadyChanged();
    });
    ShareServices shareServices = services_.share;
    // A hand-over still pending when the screen leaves never shows anything.
    shareServices.after = guardedAfter;
    Q_ASSERT(services_.poster);
    share_ = std::make_unique<ShareWiring>(*session_, store_, *services_.poster, tweaks_, std::move(shareServices), *sheets_);
    VideoScreenController::Services videoServices;
    videoServices.capture = services_.videoCapture;
    videoServices.after = guardedAfter;
    videoServices.showVideosFolder = services_.showVideosFolder;
    videoServices.softImpact = services_.session.softImpact;
    videoServices.selection = services_.session.selection;
    videoServices.log = [log = services_.session.log](std::string_view event, const std::string& detail) {
        log(event, detail);
    };
    video_ = std::make_unique<VideoWiring>(id_, std::move(videoServices), *sheets_, share_->controller());
    visit_ = std::make_unique<ScreenVisit>(*session_, store_, *engine_, tweaks_, *motion_, *simulations_, *canvas_,
                                           ScreenVisit::Services{services_.midi, services_.ownership, services_.request,
                                                                 services_.session.applyPickedColor,
                                                                 [this] {
                                                                     share().screenLeft();
                                                                     video().screenLeft();
                                                                 },
                                                                 services_.onExitSaved, logStep});
    connect(engine_.get(), &SorvAudioEngine::recordingInterrupted, visit_.get(),
            &ScreenVisit::handleRecordingInterrupted);
    // Playing and stopping reach the event log, whatever asked for it (a button, a key, MIDI, the
    // tape's end, a take's playback).
    connect(&engine_->transport(), &EngineTransport::isPlayingChanged, this, [this] {
        log(engine_->transport().isPlaying() ? "transport.play" : "transport.stop",
            QStringLiteral("at=%1s").arg(double(engine_->playPosition()) / std::max(engine_->sampleRate(), 1.0), 0, 'f',
                                         3));
    });
}

RecordingScreenController::~RecordingScreenController()
{
    exitCommit();
    // The transport lets go of the session and the engine before they go.
    transport_->detach();
    // The share wiring holds on to the session; the canvas, the status and the session to the
    // engine. The visit goes last: until then it says the screen has left.
    opening_.reset();
    share_.reset();
    video_.reset();
    canvas_.reset();
    status_.reset();
    settings_.reset();
    sheets_.reset();
    session_.reset();
}

RecordingSession* RecordingScreenController::sessionObject() const
{
    return session_.get();
}

RecordingLook* RecordingScreenController::lookObject() const
{
    return &session_->look();
}

SheetPresenter* RecordingScreenController::sheetsObject() const
{
    return sheets_.get();
}

SorvAudioEngine* RecordingScreenController::engineObject() const
{
    return engine_.get();
}

RecordingCanvas* RecordingScreenController::canvasObject() const
{
    return canvas_.get();
}

RecordingStatus* RecordingScreenController::statusObject() const
{
    return status_.get();
}

ShareController* RecordingScreenController::shareObject() const
{
    return &share_->controller();
}

VideoScreenController* RecordingScreenController::videoObject() const
{
    return &video_->controller();
}

ShareController& RecordingScreenController::share()
{
    return share_->controller();
}

VideoScreenController& RecordingScreenController::video()
{
    return video_->controller();
}

void RecordingScreenController::installCanvasHooks()
{
    // A take or a clear resets the simulations that show it.
    CanvasSimulationSet& sims = *simulations_;
    auto now = services_.session.now;
    RecordingSession::CanvasHooks& hooks = services_.session.canvas;
    hooks.clearWaterfall = [&sims] { sims.waterfall.clear(); };
    hooks.resetBlockWall = [&sims] { sims.wall.reset(); };
    hooks.resetInk = [&sims] { sims.ink.reset(); };
    hooks.resetLeaves = [&sims, now] { sims.juice.reset(now().seconds); };
    hooks.armCursorArrival = [&sims, now] { sims.feel.arrival = QXDitherIn::Arrival{true, now().seconds}; };
}

void RecordingScreenController::log(std::string_view event, const QString& detail) const
{
    services_.session.log(event, detail.toStdString());
}

std::chrono::nanoseconds RecordingScreenController::now() const
{
    return services_.clock();
}

void RecordingScreenController::logTimed(std::string_view event, std::chrono::nanoseconds start,
                                         const QString& detail) const
{
    const double ms = std::chrono::duration<double, std::milli>(now() - start).count();
    char text[48];
    std::snprintf(text, sizeof text, "(%.1fms)", ms);
    log(event, QString::fromLatin1(text) + (detail.isEmpty() ? QString() : QStringLiteral("  ") + detail));
}

void RecordingScreenController::after(std::chrono::milliseconds delay, std::function<void()> action)
{
    QPointer<RecordingScreenController> self(this);
    auto guarded = [self, action = std::move(action)] {
        if (self && !self->hasExited())
            action();
    };
    services_.session.after(delay, std::move(guarded));
}

void RecordingScreenController::startup()
{
    opening_->start();
}

bool RecordingScreenController::isEngineReady() const
{
    return opening_->isEngineReady();
}

// ---- The visit ----

void RecordingScreenController::appear()
{
    visit_->appear();
}

void RecordingScreenController::finishVisit()
{
    visit_->finishVisit();
}

void RecordingScreenController::exitCommit()
{
    visit_->exit();
}

bool RecordingScreenController::hasExited() const
{
    // The screen's parts are made before its visit: none of them has left yet.
    return visit_ && visit_->hasExited();
}

void RecordingScreenController::enterBackground()
{
    visit_->enterBackground();
}

void RecordingScreenController::handleRecordingInterrupted()
{
    visit_->handleRecordingInterrupted();
}

// ---- Presentation ----

void RecordingScreenController::confirmClearAfterHandOff()
{
    sheets_->afterHandOff([this] { session_->clearing().setConfirmClear(true); });
}

QVariantMap RecordingScreenController::dialogTexts()
{
    return {
        {QStringLiteral("clearTitle"), QStringLiteral("Clear this sketch?")},
        {QStringLiteral("clearMessage"), SketchClearing::clearConfirmMessage()},
        {QStringLiteral("clearAction"), SketchClearing::clearConfirmAction()},
        {QStringLiteral("keepAction"), SketchClearing::clearKeepAction()},
        {QStringLiteral("notNow"), QStringLiteral("Not Now")},
    };
}

// ---- Navigation ----

void RecordingScreenController::leave()
{
    // The screen goes once the way back has been taken, a turn of the event loop later: an engine
    // that reports running meanwhile must not start the request's take.
    opening_->cancelArm();
    finishVisit();
    // The screen may go on the way back to the library: the transport lets go first.
    transport_->detach();
    emit leaveRequested();
}

void RecordingScreenController::newProject()
{
    finishVisit();
    services_.onNewProject();
}

SorvTweaks* RecordingScreenController::tweaksObject() const
{
    return &tweaks_;
}

} // namespace sorv
