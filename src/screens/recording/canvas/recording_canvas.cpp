/*
 * Runs the recording canvas's frames and gathers what its painters need. frameTick pulls the
 * session's camera, steps the camera and the simulations through tick_, pushes the camera back and
 * reports frameAdvanced; brushWaveformState then collects session, engine and camera into one
 * state. Between frames, followChanges turns changes elsewhere into framesWanted, and moving tells
 * whether frames must go on without them. restoreView and saveView carry zoom and pan between a
 * sketch and the camera. Gestures in input_ work on the same camera_ as the frames.
 */
#include "screens/recording/canvas/recording_canvas.h"

#include "audio/sorv_audio_engine.h"
#include "canvas/painters/canvas_simulations.h"
#include "look/palette.h"
#include "look/sorv_tweaks.h"
#include "platform/base/clock_text.h"
#include "platform/motion/motion_manager.h"
#include "session/recording_session.h"

#include <QMetaMethod>

#include <algorithm>
#include <cmath>

namespace sorv {

namespace {

// A stored zoom counts when it is a number of at least 1; above the gestures' limit it is held
// at the limit. One NaN in the sketch would make every later write of its metadata fail.
std::optional<double> storedZoom(std::optional<double> zoom, double limit)
{
    if (!zoom || !std::isfinite(*zoom) || *zoom < 1.0)
        return std::nullopt;
    return std::min(*zoom, limit);
}

std::optional<double> storedFraction(std::optional<double> value)
{
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return std::clamp(*value, 0.0, 1.0);
}

} // namespace

RecordingCanvas::RecordingCanvas(RecordingSession& session, SorvAudioEngine& engine, SorvTweaks& tweaks,
                                 CanvasSimulationSet& simulations, const MotionManager* motion, QObject* parent)
    : QObject(parent), session_(session), engine_(engine), tweaks_(tweaks), sims_(simulations), motion_(motion),
      input_(session, engine, tweaks, camera_, this)
{
    connect(&input_, &CanvasInput::framesWanted, this, &RecordingCanvas::framesWanted);
    connect(&input_, &CanvasInput::interactionChanged, this, &RecordingCanvas::frameAdvanced);
    // A take start hands the zoom back to the auto-zoom and lets the camera follow again; the
    // session clears both, and the camera picks that up before its next step.
    connect(&session_.take(), &TakeRecorder::takeStateChanged, this, [this] { pullCamera(camera_, session_.camera()); });
    connect(&session_, &RecordingSession::sketchChanged, this, [this] {
        ++layerRevision_;
        emit layerRevisionChanged();
    });
    // The arrival front moves without a frame of the canvas's own.
    connect(&session_.arrival(), &TapeArrival::changed, this, &RecordingCanvas::frameAdvanced);
    // Called after the connections above because Qt runs slots in the order they were connected:
    // on a sketch change the layer revision is raised, and on a take change the camera is pulled,
    // before a frame is asked for.
    followChanges();
}

void RecordingCanvas::followChanges()
{
    connect(&session_, &RecordingSession::sketchChanged, this, &RecordingCanvas::framesWanted);
    connect(&session_.pad(), &SessionPad::joystickChanged, this, &RecordingCanvas::framesWanted);
    connect(&session_.take(), &TakeRecorder::takeStateChanged, this, &RecordingCanvas::framesWanted);
    connect(&session_.loop(), &SessionLoop::loopChanged, this, &RecordingCanvas::framesWanted);
    // A braced list needs one type, so a signal can join these loops only if its class and
    // signature match the others'.
    for (auto changed : {&RecordingLook::normalizeEnabledChanged, &RecordingLook::paintModeChanged,
                         &RecordingLook::pickedColorChanged})
        connect(&session_.look(), changed, this, &RecordingCanvas::framesWanted);
    for (auto changed :
         {&EngineTransport::isPlayingChanged, &EngineTransport::isRecordingChanged,
          &EngineTransport::currentTimeChanged, &EngineTransport::durationChanged, &EngineTransport::tapeLoaded})
        connect(&engine_.transport(), changed, this, &RecordingCanvas::framesWanted);
    for (auto changed : {&SorvAudioEngine::levelsChanged, &SorvAudioEngine::isScrubbingChanged,
                         &SorvAudioEngine::isInertiaActiveChanged})
        connect(&engine_, changed, this, &RecordingCanvas::framesWanted);
    // The wall is knocked by whatever the input hears, even with nothing recording.
    connect(&engine_, &SorvAudioEngine::currentInputLevelChanged, this, [this] {
        // Levels at or below this ask for no frame, so a quiet input leaves the canvas at rest.
        constexpr float kHeard = 0.02f;
        if (tweaks_.vibe() == SorvVibe::wall && engine_.currentInputLevel() > kHeard)
            emit framesWanted();
    });
    // A tweak may show on the canvas (the vibe, the triangles' stride): any change asks for a frame.
    const QMetaMethod wanted = QMetaMethod::fromSignal(&RecordingCanvas::framesWanted);
    // methodOffset starts at the tweaks' own class, which leaves out inherited signals such as
    // QObject's destroyed. A tweak added later is followed without a line here as long as its
    // signal has no parameters; one with parameters is passed over.
    const QMetaObject* tweaks = tweaks_.metaObject();
    for (int i = tweaks->methodOffset(); i < tweaks->methodCount(); ++i)
        if (tweaks->method(i).methodType() == QMetaMethod::Signal && tweaks->method(i).parameterCount() == 0)
            connect(&tweaks_, tweaks->method(i), this, wanted);
}

void RecordingCanvas::setReduceMotion(bool on)
{
    if (reduceMotion_ == on)
        return;
    reduceMotion_ = on;
    emit reduceMotionChanged();
    emit framesWanted();
}

// Whether a layer is still wet, in the two styles that dry. Age is measured from the last frame's
// date and not from a clock, so that date and createdAt must count seconds from the same origin.
// With a last tick at 100 and a duration of 8, a layer made at 95 is wet and one made at 90 is
// dry.
bool RecordingCanvas::drying() const
{
    const WaveformStyle style = styleOf(tweaks_.vibe());
    if (style != WaveformStyle::watercolor && style != WaveformStyle::grass)
        return false;
    const double dryBefore = lastTick_ - state_.dryingDuration;
    const auto wet = [dryBefore](const WaveformLayer& l) { return l.createdAt.seconds > dryBefore; };
    const std::vector<WaveformLayer>& layers = session_.sketch().layerSnapshots;
    return std::any_of(layers.begin(), layers.end(), wet);
}

// True while the picture would go on changing with no new event: the cursor runs, the fingers hold
// the view, the camera is still gliding, paint is drying or a simulation has not settled. Anything
// new that animates by itself has to be added here.
bool RecordingCanvas::moving() const
{
    const bool cursorMoves = engine_.transport().isPlaying() || engine_.transport().isRecording() ||
        engine_.isScrubbing() || engine_.isInertiaActive() || session_.take().isOverdubbing();
    return cursorMoves || zoomInteracting() || !tick_.cameraSettled || drying() ||
        !sims_.settled(tweaks_.vibe(), reduceMotion_);
}

RecordingCanvas::~RecordingCanvas() = default;

bool RecordingCanvas::calm() const
{
    return tweaks_.vibe() == SorvVibe::calm;
}

bool RecordingCanvas::tapeArriving() const
{
    return session_.arrival().arriving();
}

// The share of the timeline that has arrived, 1 when nothing is arriving: 24000 of 96000 frames
// give 0.25. The divisor is held at 1 or more, so an empty timeline doesn't divide by zero.
double RecordingCanvas::tapeArrivedFrac() const
{
    const TapeArrival& arrival = session_.arrival();
    if (!arrival.arriving())
        return 1.0;
    return std::clamp(double(arrival.framesArrived()) / double(std::max<std::int64_t>(timelineFrames(), 1)), 0.0, 1.0);
}

// The arrival front as a fraction of the visible width. With the centre at 0.5 and a zoom of 4, an
// arrived share of 0.6 lands at 0.9. The result isn't clamped: below 0 or above 1 the front is
// outside the view.
double RecordingCanvas::tapeArrivedInView() const
{
    // BrushWaveformState::xForFrac over the usable width.
    return (tapeArrivedFrac() - camera_.canvasCentreX()) * camera_.zoomX + 0.5;
}

FrameInputs RecordingCanvas::frameInputs() const
{
    FrameInputs in;
    in.vibe = tweaks_.vibe();
    in.cursor = session_.timeline().cursorFraction();
    in.timelineFrames = session_.timeline().frames();
    in.sampleRate = engine_.sampleRate();
    in.overdubPos = session_.camera().overdubPos();
    in.isRecording = engine_.transport().isRecording();
    // Recording is left out here because it travels in isRecording, just above.
    in.cursorMoving = engine_.transport().isPlaying() || engine_.isScrubbing() || session_.take().isOverdubbing();
    // In an overdub the readout counts the samples elapsed instead of following the transport:
    // 96000 at 48000 a second read as 2 s. The floor of 1 keeps a rate of zero from dividing.
    in.readoutSeconds = session_.take().isOverdubbing()
        ? double(engine_.elapsedSamples()) / std::max(engine_.sampleRate(), 1.0)
        : engine_.transport().currentTime();
    in.reduceMotion = reduceMotion_;
    return in;
}

// Advances camera and simulations to `date`, in seconds. The order matters: pull, step, push, then
// the signal, so listeners that read the session find this frame's camera in it.
void RecordingCanvas::frameTick(double date)
{
    // Kept for drying, which measures the layers' age from it.
    lastTick_ = date;
    pullCamera(camera_, session_.camera());

    // The inputs are handed over as callbacks, so each is worked out only when it is called. They
    // capture this object and belong to `steps`, which lives no longer than this call.
    SimulationSteps::Sources sources;
    sources.columnPeaks = [this](int count, std::vector<float>& peaks) {
        const std::vector<float> p = session_.timeline().columnPeaks(count);
        // Copies no more than both sides hold; if the timeline returns fewer peaks than there are
        // slots, the remaining slots keep their values.
        std::copy_n(p.begin(), std::min(p.size(), peaks.size()), peaks.begin());
    };
    sources.inkBands = [this] {
        std::vector<sim::InkEngine::Band> bands;
        for (const InkBand& b : session_.timeline().inkBands()) {
            sim::InkEngine::Band out;
            out.strokes = b.strokes.amplitudes();
            out.owner = b.strokes.owner();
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
        SorvAudioEngine* engine = &engine_;
        return spectrum_.bands(
            count, [engine](float* destination, int capacity) { return engine->copyLive(destination, capacity); },
            float(engine->sampleRate()));
    };
    sources.readout = [this](double seconds) {
        const QString text = minutesSecondsText(seconds);
        // The seconds change from frame to frame but the text seldom does, so the signal goes out
        // only when the displayed text differs.
        if (text == timeText_)
            return;
        timeText_ = text;
        emit displayCurrentTimeStrChanged();
    };
    SimulationSteps steps(sims_.steppable(), std::move(sources));
    tick_.run(date, frameInputs(), camera_, steps);
    pushCamera(camera_, session_.camera());
    emit frameAdvanced();
}

// Refreshes on each call and returns the one shared state, so a reference kept from an earlier
// call shows the new values; copy it to compare two moments. Although const, it writes state_, so
// two threads must not call it at once.
const BrushWaveformState& RecordingCanvas::brushWaveformState() const
{
    refreshState();
    return state_;
}

void RecordingCanvas::refreshState() const
{
    BrushWaveformState& s = state_;
    const SorvRecording& sketch = session_.sketch();
    const double T = session_.timeline().seconds();
    const std::optional<Rgba> picked = session_.look().pickedColor();
    s.layers = sketch.layerSnapshots;
    s.liveLayer = session_.timeline().liveTakeLayer();
    s.totalSamples = session_.timeline().frames();
    s.playhead = session_.timeline().cursorFraction();
    s.overdubMarker =
        session_.camera().overdubPos() ? std::optional<double>(*session_.camera().overdubPos() / T) : std::nullopt;
    // A colour the user picked replaces the sketch's colour, the palette's foam and, further down,
    // the live layer's colour.
    s.baseColor = picked.value_or(session_.displayColor());
    s.foam = picked.value_or(Palette::of(tweaks_.vibe()).foam);
    s.style = styleOf(tweaks_.vibe());
    // The meadow's grass leans with the sideways tilt.
    s.windBias = motion_ && tweaks_.vibe() == SorvVibe::meadow ? motion_->tilt().x() : 0.0;
    sims_.lendTo(s);
    // The view follows the cursor for as long as no centre is pinned.
    s.cameraFollows = !camera_.camXUser;
    s.zoomX = camera_.zoomX;
    s.zoomY = camera_.canvasZoomY(calm());
    s.zoomCenter = camera_.canvasCentreX();
    s.zoomCenterY = camera_.canvasCentreY(calm());
    s.zoomInteracting = zoomInteracting();
    const bool paint = session_.look().paintModeEnabled();
    // Outside paint mode there is no explicit height, and the paint cursor below, which shares the
    // value, is off as well.
    s.liveExplicitY = paint ? session_.look().paintRecordY() : std::nullopt;
    s.paintCursorY = s.liveExplicitY;
    s.paintCursorLevel = double(engine_.currentInputLevel());
    s.liveColorOverride = picked;
    // An active loop on an empty timeline counts as none, since its ends are divided by the
    // timeline's length.
    const bool loop = session_.loop().loopActive() && T > 0.0;
    s.loopStartFrac = loop ? std::optional<double>(session_.loop().loopStart() / T) : std::nullopt;
    s.loopEndFrac = loop ? std::optional<double>(session_.loop().loopEnd() / T) : std::nullopt;
    s.scrubMovementThreshold = 4.0;
    s.triangleStride = tweaks_.triangleStride();
    s.reduceMotion = reduceMotion_;
}

// Each value is restored on its own: one that is missing or unusable leaves the camera's present
// value alone.
void RecordingCanvas::restoreView(const SorvRecording& sketch)
{
    // The pan is clamped with the zoom just restored.
    if (const auto zoom = storedZoom(sketch.viewZoom, ZoomPanCamera::kMaxZoomX)) {
        // The value, its target and the pinch's starting point are set together, so the camera has
        // no distance left to glide and no older target takes over.
        camera_.zoomX = camera_.zoomXTarget = camera_.zoomXAtPinchStart = *zoom;
        session_.camera().setZoomX(*zoom);
    }
    if (const auto zoom = storedZoom(sketch.viewZoomY, ZoomPanCamera::kMaxZoomY))
        camera_.zoomY = camera_.zoomYTarget = camera_.zoomYAtPinchStart = *zoom;
    if (sketch.viewPanY && std::isfinite(*sketch.viewPanY))
        camera_.panY = camera_.panYTarget = camera_.panYAtDragStart = camera_.clampPanY(*sketch.viewPanY, calm());
    if (const auto camX = storedFraction(sketch.viewPanX)) {
        camera_.camX = *camX;
        camera_.camXUser = camX;
        // The pin goes to the session too; otherwise the pull at the next frame would overwrite
        // the camera's with the session's old one.
        session_.camera().setCamXUser(camX);
    }
    emit frameAdvanced();
}

void RecordingCanvas::saveView(SorvRecording& sketch) const
{
    // The session holds the pinned centre: the transport lets go of it without the camera.
    sketch.viewZoom = storedZoom(camera_.zoomXTarget, ZoomPanCamera::kMaxZoomX);
    sketch.viewZoomY = storedZoom(camera_.zoomYTarget, ZoomPanCamera::kMaxZoomY);
    sketch.viewPanY = storedFraction(camera_.panYTarget);
    sketch.viewPanX = storedFraction(session_.camera().camXUser());
}

bool RecordingCanvas::zoomInteracting() const
{
    return camera_.zoomInteracting || camera_.panActive || camera_.twoFingersDown;
}

QColor RecordingCanvas::background() const
{
    return toQColor(Palette::of(tweaks_.vibe()).bg);
}

qint64 RecordingCanvas::timelineFrames() const
{
    return session_.timeline().frames();
}

// An invalid QVariant means there is no cursor, which a 0 couldn't say: that is the start of the
// timeline.
QVariant RecordingCanvas::cursorFrac() const
{
    const std::optional<double> c = session_.timeline().cursorFraction();
    return c ? QVariant(*c) : QVariant();
}

double RecordingCanvas::regionStart() const
{
    return regionActive() ? session_.loop().loopStart() / session_.timeline().seconds() : 0.0;
}

double RecordingCanvas::regionEnd() const
{
    return regionActive() ? session_.loop().loopEnd() / session_.timeline().seconds() : 1.0;
}

bool RecordingCanvas::regionActive() const
{
    return session_.loop().loopActive();
}

} // namespace sorv
