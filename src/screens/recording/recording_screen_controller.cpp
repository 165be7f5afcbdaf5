/*
 * Owns the parts of one open recording screen, decides what is presented over it and handles
 * leaving it. Construction order matters: missing services are filled in first, then the canvas
 * hooks are tied to the simulations, and only then are the session, canvas and status built on top
 * of them. Presentation rests on a named sheet, a settings flag and a compact flag; a change to
 * one emits presentationChanged, and closing a sheet also emits sheetDismissed. Delayed steps go
 * through after(), which drops them once the screen has exited.
 */
#include "screens/recording/recording_screen_controller.h"

#include "audio/sorv_audio_engine.h"
#include "canvas/canvas_simulations.h"
#include "look/sorv_tweaks.h"
#include "platform/event_log.h"
#include "platform/motion_manager.h"
#include "screens/recording/recording_canvas.h"
#include "screens/recording/recording_status.h"
#include "screens/share/share_controller.h"
#include "screens/video/video_screen_controller.h"
#include "store/sorv_store.h"

#include <QPointer>

#include <cmath>
#include <cstdio>

namespace sorv {

namespace {

const QString kSettingsSheet = QStringLiteral("settings");
const QString kEffectsSheet = QStringLiteral("effects");

} // namespace

RecordingScreenController::RecordingScreenController(SorvRecording sketch, SorvStore& store,
                                                     std::unique_ptr<SorvAudioEngine> engine, SorvTweaks& tweaks,
                                                     Services services, QObject* parent)
    : QObject(parent), id_(sketch.id), store_(store), tweaks_(tweaks), engine_(std::move(engine)),
      services_(std::move(services))
{
    // What the screen and its parts call is never empty: an unset member is the real thing or
    // nothing (see the members).
    services_.session = services_.session.completed();
    // A steady clock suits the durations logTimed() measures, since it does not jump when the wall
    // clock is adjusted.
    if (!services_.clock)
        services_.clock = [] { return std::chrono::steady_clock::now().time_since_epoch(); };
    if (!services_.onNewProject)
        services_.onNewProject = [] {};
    if (!services_.onExitSaved)
        services_.onExitSaved = [](const QUuid&, const QString&) {};
    simulations_ = std::make_unique<CanvasSimulationSet>(services_.session.now().seconds);
    motion_ = std::make_unique<MotionManager>();
    log("detail.init", QStringLiteral("id=") + id_.toString(QUuid::WithoutBraces).left(8));
    // Must come before the session is made: the session receives services_.session by value, so
    // hooks installed later would not reach it.
    installCanvasHooks();
    session_ = std::make_unique<RecordingSession>(std::move(sketch), store_, *engine_, tweaks, services_.session);
    canvas_ = std::make_unique<RecordingCanvas>(*session_, *engine_, tweaks_, *simulations_, motion_.get());
    status_ = std::make_unique<RecordingStatus>(*engine_, *session_, store_, services_.session.softImpact);
    connectShare();
    connectVideo();
    connect(engine_.get(), &SorvAudioEngine::recordingInterrupted, this,
            &RecordingScreenController::handleRecordingInterrupted);
    // Playing and stopping reach the event log, whatever asked for it (a button, a key, MIDI, the
    // tape's end, a take's playback).
    connect(engine_.get(), &SorvAudioEngine::isPlayingChanged, this, [this] {
        // The lower bound of 1.0 keeps the division defined if the engine reports a rate of 0.
        // Frame 96000 at 48000 Hz is logged as "at=2.000s".
        log(engine_->isPlaying() ? "transport.play" : "transport.stop",
            QStringLiteral("at=%1s").arg(double(engine_->playPosition()) / std::max(engine_->sampleRate(), 1.0), 0,
                                         'f', 3));
    });
}

RecordingScreenController::~RecordingScreenController()
{
    // Runs while the session, the engine and the other parts still exist; the resets below take
    // them away.
    exitCommit();
    // The share wiring holds on to the session; the canvas, the status and the session to the
    // engine.
    share_.reset();
    video_.reset();
    canvas_.reset();
    status_.reset();
    session_.reset();
}

QObject* RecordingScreenController::sessionObject() const
{
    return session_.get();
}

QObject* RecordingScreenController::lookObject() const
{
    return &session_->look();
}

QObject* RecordingScreenController::engineObject() const
{
    return engine_.get();
}

QObject* RecordingScreenController::canvasObject() const
{
    return canvas_.get();
}

QObject* RecordingScreenController::statusObject() const
{
    return status_.get();
}

void RecordingScreenController::installCanvasHooks()
{
    // A take or a clear resets the simulations that show it.
    CanvasSimulationSet& sims = *simulations_;
    // The hooks keep their own copy of the clock function but only a reference to the simulations,
    // so simulations_ must outlive the last call to a hook.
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
    // 12,340,000 ns is 12.34 ms and is logged as "(12.3ms)".
    const double ms = std::chrono::duration<double, std::milli>(now() - start).count();
    char text[48];
    std::snprintf(text, sizeof text, "(%.1fms)", ms);
    log(event, QString::fromLatin1(text) + (detail.isEmpty() ? QString() : QStringLiteral("  ") + detail));
}

void RecordingScreenController::after(std::chrono::milliseconds delay, std::function<void()> action)
{
    // Both checks run when the delay is over, not when it is set. The QPointer is null if the
    // controller was destroyed meanwhile, and exited_ covers one that has exited but still exists,
    // so actions may capture a raw this.
    QPointer<RecordingScreenController> self(this);
    auto guarded = [self, action = std::move(action)] {
        if (self && !self->exited_)
            action();
    };
    services_.session.after(delay, std::move(guarded));
}

// ---- Presentation ----

QString RecordingScreenController::presentedSheet() const
{
    if (!presentedSheet_.isEmpty())
        return presentedSheet_;
    // In the wide layout the settings are not a sheet, so the result is empty even while they are
    // shown.
    return sessionSettingsShown_ && compact_ ? kSettingsSheet : QString();
}

void RecordingScreenController::present(const QString& name)
{
    if (name == kSettingsSheet) {
        setSessionSettingsShown(true);
        return;
    }
    // The share targets are the share wiring's sheet: it asks for the sibling app first.
    if (name == QLatin1String("shareTargets") && !share_->showShareTargets()) {
        share_->openShareTargets();
        return;
    }
    if (presentedSheet_ == name)
        return;
    // One sheet at a time: the one showing goes the way every dismissal goes.
    if (!presentedSheet_.isEmpty())
        dismiss();
    presentedSheet_ = name;
    emit presentationChanged();
}

void RecordingScreenController::dismiss()
{
    const QString shown = presentedSheet();
    // The session settings go the same way as a sheet or as the canvas's panel.
    if (shown.isEmpty() || shown == kSettingsSheet) {
        // With no sheet up, this closes the wide layout's settings panel. If that is closed too,
        // the setter returns without a signal.
        setSessionSettingsShown(false);
        return;
    }
    // Cleared before the signals, so a listener that asks presentedSheet() no longer gets the
    // sheet being closed.
    presentedSheet_.clear();
    emit presentationChanged();
    // What goes with each sheet once it has gone, however it was closed.
    if (shown == kEffectsSheet)
        engine_->saveFXChain();
    emit sheetDismissed(shown);
}

void RecordingScreenController::presentAfterHandOff(const QString& name)
{
    dismiss();
    // If the screen exits during the delay, the second sheet is never presented; the dismissal has
    // already taken effect.
    after(kHandOff, [this, name] { present(name); });
}

void RecordingScreenController::confirmClearAfterHandOff()
{
    dismiss();
    after(kHandOff, [this] { session_->setConfirmClear(true); });
}

void RecordingScreenController::setSessionSettingsShown(bool shown)
{
    if (shown == sessionSettingsShown_)
        return;
    // Read before the flag changes, because presentedSheet() depends on it. It is false in the
    // wide layout or under a named sheet, and then closing the settings emits no sheetDismissed.
    const bool wasSheet = presentedSheet() == kSettingsSheet;
    sessionSettingsShown_ = shown;
    emit presentationChanged();
    if (wasSheet && !shown)
        emit sheetDismissed(kSettingsSheet);
}

void RecordingScreenController::setWidth(double width)
{
    // A width of exactly kCompactWidth counts as wide. Crossing the limit with the settings open
    // turns them from panel to sheet or back, so only presentationChanged is emitted.
    const bool compact = width < kCompactWidth;
    if (compact == compact_)
        return;
    compact_ = compact;
    emit presentationChanged();
}

QVariantMap RecordingScreenController::dialogTexts()
{
    return {
        {QStringLiteral("clearTitle"), QStringLiteral("Clear this sketch?")},
        {QStringLiteral("clearMessage"), RecordingSession::clearConfirmMessage()},
        {QStringLiteral("clearAction"), RecordingSession::clearConfirmAction()},
        {QStringLiteral("keepAction"), RecordingSession::clearKeepAction()},
        {QStringLiteral("notNow"), QStringLiteral("Not Now")},
    };
}

// ---- Navigation ----

void RecordingScreenController::leave()
{
    // The visit is finished before the signal, because a listener may take the screen down in
    // response.
    finishVisit();
    emit leaveRequested();
}

void RecordingScreenController::newProject()
{
    finishVisit();
    services_.onNewProject();
}

QObject* RecordingScreenController::tweaksObject() const
{
    return &tweaks_;
}

} // namespace sorv
