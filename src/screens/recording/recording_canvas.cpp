/*
 * Advances the recording canvas frame by frame and assembles the state it is drawn from. Each tick
 * takes the camera's follow and zoom flags from the session, steps simulations and camera on
 * inputs from session, engine and tweaks, and hands the camera back. Those three objects can be
 * set in any order, and ticks do nothing until all are present. In the other direction, the
 * session resets simulations through hooks installed here, and its signals refresh the camera and
 * the layer revision.
 */
#include "screens/recording/recording_canvas.h"

#include "audio/sorv_audio_engine.h"
#include "canvas/canvas_simulations.h"
#include "look/palette.h"
#include "look/sorv_tweaks.h"
#include "platform/clock_text.h"
#include "screens/recording/recording_session.h"

#include <algorithm>

namespace sorv {

RecordingCanvas::RecordingCanvas(QObject* parent) : QObject(parent)
{}

RecordingCanvas::RecordingCanvas(RecordingSession& session, SorvAudioEngine& engine, SorvTweaks& tweaks,
                                 QObject* parent)
    : QObject(parent), engine_(&engine), tweaks_(&tweaks)
{
    // Goes through the setter so that the hooks and connections are installed just as for a
    // session set later.
    setSessionObject(&session);
}

RecordingCanvas::~RecordingCanvas() = default;

bool RecordingCanvas::ready() const
{
    return session_ && engine_ && tweaks_;
}

QObject* RecordingCanvas::sessionObject() const
{
    return session_;
}

void RecordingCanvas::setSessionObject(QObject* session)
{
    // An object of another type casts to null, so it detaches the current session just as passing
    // null does.
    auto* s = qobject_cast<RecordingSession*>(session);
    if (s == session_)
        return;
    // Without this the previous session's signals would go on pulling the camera and raising the
    // layer revision.
    if (session_)
        disconnect(session_, nullptr, this, nullptr);
    session_ = s;
    adoptSession();
    emit inputsChanged();
}

QObject* RecordingCanvas::engineObject() const
{
    return engine_;
}

void RecordingCanvas::setEngineObject(QObject* engine)
{
    auto* e = qobject_cast<SorvAudioEngine*>(engine);
    if (e == engine_)
        return;
    engine_ = e;
    emit inputsChanged();
}

QObject* RecordingCanvas::tweaksObject() const
{
    return tweaks_;
}

void RecordingCanvas::setTweaksObject(QObject* tweaks)
{
    auto* t = qobject_cast<SorvTweaks*>(tweaks);
    if (t == tweaks_)
        return;
    tweaks_ = t;
    emit inputsChanged();
}

void RecordingCanvas::adoptSession()
{
    // Raised even when the session was removed, because the layers to show have changed then too.
    ++layerRevision_;
    emit layerRevisionChanged();
    if (!session_)
        return;
    // A take or a clear resets the simulations that show it; they exist from the first frame.
    RecordingSession::CanvasHooks hooks;
    hooks.clearWaterfall = [this] {
        if (sims_)
            sims_->waterfall.clear();
    };
    hooks.resetBlockWall = [this] {
        if (sims_)
            sims_->wall.reset();
    };
    hooks.resetInk = [this] {
        if (sims_)
            sims_->ink.reset();
    };
    // The leaves restart, and the cursor arrival below begins, at the time of the last tick, so
    // both run on the same clock as the frames; 0 stands in before any tick has set it.
    hooks.resetLeaves = [this] {
        if (sims_)
            sims_->juice.reset(tick_.lastWallTick.value_or(0.0));
    };
    hooks.armCursorArrival = [this] {
        if (sims_)
            sims_->feel.arrival = QXDitherIn::Arrival{true, tick_.lastWallTick.value_or(0.0)};
    };
    session_->setCanvasHooks(std::move(hooks));
    // A take start hands the zoom back to the auto-zoom and lets the camera follow again; the
    // session clears both, and the camera picks that up before its next step.
    connect(session_, &RecordingSession::takeStateChanged, this, [this] { pullCamera(); });
    connect(session_, &RecordingSession::sketchChanged, this, [this] {
        ++layerRevision_;
        emit layerRevisionChanged();
    });
}

bool RecordingCanvas::calm() const
{
    return tweaks_ && tweaks_->vibe() == SorvVibe::calm;
}

double RecordingCanvas::timelineSeconds() const
{
    if (!ready())
        return 1.0;
    // 96000 frames at 48000 Hz make 2 seconds. The lower bound of 1 keeps a sample rate of zero
    // out of the division.
    return double(session_->timelineFrames()) / std::max(engine_->sampleRate(), 1.0);
}

void RecordingCanvas::pullCamera()
{
    if (!session_)
        return;
    // Only the user's camera position and the zoomed flag come in. The zoom itself goes one way,
    // out through pushCamera, so the session can release the camera but not set its zoom.
    camera_.camXUser = session_->camXUser();
    camera_.userZoomed = session_->userZoomed();
}

void RecordingCanvas::pushCamera()
{
    if (!session_)
        return;
    session_->setCamXUser(camera_.camXUser);
    session_->setUserZoomed(camera_.userZoomed);
    session_->setZoomX(camera_.zoomX);
}

void RecordingCanvas::ensureSimulations(double date)
{
    if (!sims_)
        sims_ = std::make_unique<CanvasSimulationSet>(date);
}

FrameInputs RecordingCanvas::frameInputs() const
{
    // Reads all three objects unchecked, so call this only once ready() holds.
    FrameInputs in;
    in.vibe = tweaks_->vibe();
    in.cursor = session_->cursorFraction();
    in.timelineFrames = session_->timelineFrames();
    in.sampleRate = engine_->sampleRate();
    in.overdubPos = session_->overdubPos();
    in.isRecording = engine_->isRecording();
    in.cursorMoving = engine_->isPlaying() || engine_->isScrubbing() || session_->isOverdubbing();
    // An overdub shows the engine's elapsed samples, not a place on the timeline: 72000 samples at
    // 48000 Hz read 1.5 seconds wherever the take lies.
    in.readoutSeconds = session_->isOverdubbing()
        ? double(engine_->elapsedSamples()) / std::max(engine_->sampleRate(), 1.0)
        : engine_->currentTime();
    // These values are matched by position, so their order must follow what WakeTuning expects.
    in.tuning = WakeTuning{tweaks_->springK(),           tweaks_->attachedSpringK(), tweaks_->springDamping(),
                           tweaks_->attachRadius(),      tweaks_->maxStretchCols(),  tweaks_->energyDecayPerFrame(),
                           tweaks_->energyFromVelocity()};
    return in;
}

void RecordingCanvas::frameTick(double date)
{
    if (!ready())
        return;
    ensureSimulations(date);
    // Has to come before the step, and pushCamera after it: otherwise the push would overwrite
    // what the session changed since the last frame with the camera's old values.
    pullCamera();

    SimulationSteps::Sources sources;
    sources.columnPeaks = [this](int count, std::vector<float>& peaks) {
        const std::vector<float> p = session_->columnPeaks(count);
        // Copies the shorter of the two lengths, so a result of another size than the buffer
        // cannot run past either end; peaks beyond the copied part keep their values.
        std::copy_n(p.begin(), std::min(p.size(), peaks.size()), peaks.begin());
    };
    sources.inkBands = [this] {
        std::vector<sim::InkEngine::Band> bands;
        for (const InkBand& b : session_->inkBands()) {
            sim::InkEngine::Band out;
            out.strokes = b.strokes;
            out.red = float(b.color.red);
            out.green = float(b.color.green);
            out.blue = float(b.color.blue);
            out.startFrac = b.startFrac;
            out.endFrac = b.endFrac;
            out.laneY = b.laneY;
            out.live = b.live;
            bands.push_back(std::move(out));
        }
        return bands;
    };
    sources.spectrum = [this](int count) {
        SorvAudioEngine* engine = engine_;
        return spectrum_.bands(
            count, [engine](float* destination, int capacity) { return engine->copyLive(destination, capacity); },
            float(engine->sampleRate()));
    };
    sources.readout = [this](double seconds) {
        const QString text = minutesSecondsText(seconds);
        // Compares the formatted text, not the seconds, so the signal goes out only when the
        // visible readout changes.
        if (text == timeText_)
            return;
        timeText_ = text;
        emit displayCurrentTimeStrChanged();
    };
    SimulationSteps steps(sims_->steppable(), std::move(sources));
    tick_.run(date, frameInputs(), camera_, steps);
    pushCamera();
    // Sent last, so handlers find the stepped simulations and the session's camera values already
    // up to date.
    emit frameAdvanced();
}

const BrushWaveformState& RecordingCanvas::brushWaveformState() const
{
    // Rebuilds the one cached state on each call, so a reference from an earlier call shows the
    // new values too. Until everything is set, the state stays as it was.
    refreshState();
    return state_;
}

void RecordingCanvas::refreshState() const
{
    if (!ready())
        return;
    BrushWaveformState& s = state_;
    const SorvRecording& sketch = session_->sketch();
    const double T = timelineSeconds();
    const std::optional<Rgba> picked = session_->pickedColor();
    s.layers = sketch.layerSnapshots;
    s.liveLayer = session_->liveTakeLayer();
    s.totalSamples = session_->timelineFrames();
    s.playhead = session_->cursorFraction();
    s.overdubMarker = session_->overdubPos() ? std::optional<double>(*session_->overdubPos() / T) : std::nullopt;
    // A picked colour wins over the session's display colour. The override further down carries
    // the picked colour alone and stays empty when none was picked.
    s.baseColor = picked.value_or(session_->displayColor());
    s.style = styleOf(tweaks_->vibe());
    // No motion sensor stands behind the meadow's wind here.
    s.windBias = 0.0;
    if (sims_)
        sims_->lendTo(s);
    // A camera position set by the user stops the following; clearing it starts it again.
    s.cameraFollows = !camera_.camXUser;
    s.zoomX = camera_.zoomX;
    s.zoomY = camera_.canvasZoomY(calm());
    s.zoomCenter = camera_.canvasCentreX();
    s.zoomCenterY = camera_.canvasCentreY(calm());
    s.zoomInteracting = zoomInteracting();
    const bool paint = session_->paintModeEnabled();
    s.liveExplicitY = paint ? session_->paintRecordY() : std::nullopt;
    s.paintCursorY = s.liveExplicitY;
    s.paintCursorLevel = double(engine_->currentInputLevel());
    s.liveColorOverride = picked;
    // Loop points are stored in seconds and drawn as fractions: a loop from 2 to 6 seconds on an 8
    // second timeline becomes 0.25 to 0.75. A timeline of zero length gets no loop, as there is
    // nothing to divide by.
    const bool loop = session_->loopActive() && T > 0.0;
    s.loopStartFrac = loop ? std::optional<double>(session_->loopStart() / T) : std::nullopt;
    s.loopEndFrac = loop ? std::optional<double>(session_->loopEnd() / T) : std::nullopt;
    s.scrubMovementThreshold = 4.0;
    s.triangleStride = tweaks_->triangleStride();
}

bool RecordingCanvas::zoomInteracting() const
{
    return camera_.zoomInteracting || camera_.panActive || camera_.twoFingersDown;
}

QColor RecordingCanvas::background() const
{
    // The colour can be asked for before the tweaks are set, and the calm palette serves until
    // then.
    const SorvVibe vibe = tweaks_ ? tweaks_->vibe() : SorvVibe::calm;
    return toQColor(Palette::of(vibe).bg);
}

qint64 RecordingCanvas::timelineFrames() const
{
    return session_ ? session_->timelineFrames() : 1;
}

QVariant RecordingCanvas::cursorFrac() const
{
    const std::optional<double> c = session_ ? session_->cursorFraction() : std::nullopt;
    // An invalid QVariant means there is no cursor, which keeps that case apart from a cursor at
    // 0.
    return c ? QVariant(*c) : QVariant();
}

double RecordingCanvas::regionStart() const
{
    // With no active loop the region runs from 0 here to 1 in regionEnd, which is the whole
    // timeline.
    return regionActive() ? session_->loopStart() / timelineSeconds() : 0.0;
}

double RecordingCanvas::regionEnd() const
{
    return regionActive() ? session_->loopEnd() / timelineSeconds() : 1.0;
}

bool RecordingCanvas::regionActive() const
{
    // Needs all three objects, not just the session, because the fractions above also depend on
    // the engine's sample rate.
    return ready() && session_->loopActive();
}

} // namespace sorv
