/*
 * Turns gestures into changes of the session, the engine and the camera. Horizontal positions are
 * multiplied by the timeline's length to give seconds; a relocation then goes to the session's
 * transport during an overdub and straight to the engine otherwise. The pinch and scroll handlers
 * pull the session's camera fields, step the camera and push the fields back. Scrub and loop
 * handlers ask for no frame themselves: the canvas listens to the engine's and the loop's own
 * signals.
 */
#include "screens/recording/canvas/canvas_input.h"

#include "audio/sorv_audio_engine.h"
#include "canvas/frame_tick/zoom_pan_camera.h"
#include "look/sorv_tweaks.h"
#include "session/recording_session.h"

#include <algorithm>
#include <cmath>

namespace sorv {

namespace {
// The loop is never shorter than this.
constexpr double kMinLoopSeconds = 0.05;
} // namespace

double scrubRateScale(double y)
{
    // NaN has to be caught first: it fails each comparison below and would come out as NaN.
    if (std::isnan(y) || y >= 1.0)
        return 0.5;
    if (y < 0.0)
        return 2.0;
    // Two straight pieces that meet at 1 in the middle: y 0.25 gives 1.5 and y 0.75 gives 0.75.
    if (y <= 0.5)
        return 2.0 - 2.0 * y;
    return 1.5 - y;
}

void pullCamera(ZoomPanCamera& camera, const SessionCamera& session)
{
    camera.camXUser = session.camXUser();
    camera.userZoomed = session.userZoomed();
}

void pushCamera(const ZoomPanCamera& camera, SessionCamera& session)
{
    session.setCamXUser(camera.camXUser);
    session.setUserZoomed(camera.userZoomed);
    // The zoom goes out only; pullCamera never reads it back, so the camera's own value stands.
    session.setZoomX(camera.zoomX);
}

CanvasInput::CanvasInput(RecordingSession& session, SorvAudioEngine& engine, const SorvTweaks& tweaks,
                         ZoomPanCamera& camera, QObject* parent)
    : QObject(parent), session_(session), engine_(engine), tweaks_(tweaks), camera_(camera)
{}

bool CanvasInput::calm() const
{
    return tweaks_.vibe() == SorvVibe::calm;
}

void CanvasInput::tap(double x, double y)
{
    // In paint mode a tap also sets the painting height, and still moves the playhead below.
    if (session_.look().paintModeEnabled())
        session_.look().setPaintMode(true, y);
    double t = std::max(x * session_.timeline().seconds(), 0.0);
    const double duration = session_.sketch().duration();
    // An empty sketch has no end to hold the tap to, so t is capped only when there is a duration.
    if (duration > 0.0)
        t = std::min(t, duration);
    if (session_.take().isOverdubbing()) {
        session_.transport().relocateTake(t, true);
        return;
    }
    session_.camera().setOverdubPos(t);
    engine_.transport().setPlayhead(t);
    emit framesWanted();
}

void CanvasInput::scrubStep(bool begin, double x, double y)
{
    // Steps are dropped while an overdub runs or the fingers hold the view, so a gesture doesn't
    // zoom and scrub at once.
    if (session_.take().isOverdubbing() || camera_.twoFingersDown || camera_.zoomInteracting || camera_.panActive)
        return;
    const double rate = scrubRateScale(y);
    if (begin)
        engine_.beginScrub(x, rate);
    else
        engine_.updateScrub(x, rate);
}

void CanvasInput::scrubStart(double x, double y)
{
    scrubStep(true, x, y);
}

void CanvasInput::scrubChange(double x, double y)
{
    scrubStep(false, x, y);
}

void CanvasInput::scrubEnd()
{
    if (!session_.take().isOverdubbing())
        engine_.endScrub(true);
}

void CanvasInput::loopStartDragged(double x)
{
    const double end = session_.loop().loopEnd();
    // The gap is applied first and 0 last, so the start can't go negative: with 10 s and the end
    // at 4, x 0.5 asks for 5 and gets 3.95.
    const double start = std::max(std::min(x * session_.timeline().seconds(), end - kMinLoopSeconds), 0.0);
    session_.loop().setLoop(session_.loop().loopActive(), start, end);
}

void CanvasInput::loopEndDragged(double x)
{
    const double T = session_.timeline().seconds();
    const double start = session_.loop().loopStart();
    const double end = std::max(std::min(x * T, T), start + kMinLoopSeconds);
    session_.loop().setLoop(session_.loop().loopActive(), start, end);
}

void CanvasInput::pinchZoom(double scale, double scaleX, double scaleY, double anchorY)
{
    // Without this pull, a pin the session has cleared since the last step would be pushed
    // straight back to it below.
    pullCamera(camera_, session_.camera());
    const bool wasZoomed = camera_.zoomInteracting;
    camera_.pinchZoom(scale, scaleX, scaleY, anchorY, calm());
    if (camera_.zoomInteracting)
        session_.markTraining(QStringLiteral("zoom-in"));
    pushCamera(camera_, session_.camera());
    // Compared with the flag from before the step, so a pinch reports its beginning once and not
    // at each step.
    if (wasZoomed != camera_.zoomInteracting)
        emit interactionChanged();
    emit framesWanted();
}

void CanvasInput::pinchEnd()
{
    camera_.pinchEnd();
    emit interactionChanged();
    emit framesWanted();
}

void CanvasInput::pan(double dy)
{
    camera_.panVertical(dy, calm());
    emit framesWanted();
}

void CanvasInput::panEnd()
{
    camera_.panEnd();
    emit framesWanted();
}

void CanvasInput::scroll(double dxFraction, double dy)
{
    pullCamera(camera_, session_.camera());
    camera_.scroll(dxFraction, dy, calm());
    pushCamera(camera_, session_.camera());
    emit framesWanted();
}

void CanvasInput::scrollEnd()
{
    camera_.scrollEnd();
    emit framesWanted();
}

void CanvasInput::setTwoFingers(bool down)
{
    if (down == camera_.twoFingersDown)
        return;
    camera_.twoFingersDown = down;
    // A second finger landing ends a scrub at once; playback resumes as it was.
    if (down && engine_.isScrubbing())
        engine_.endScrub(true);
    emit interactionChanged();
    emit framesWanted();
}

void CanvasInput::stripSeek(double x)
{
    const double t = x * session_.timeline().seconds();
    camera_.camXUser.reset();
    // The pin is cleared on both sides: left in the session, the next pull would bring it back and
    // hold the view away from the new position.
    session_.camera().setCamXUser(std::nullopt);
    if (session_.take().isOverdubbing())
        session_.transport().relocateTake(t, false);
    else
        engine_.transport().setPlayhead(t);
    emit framesWanted();
}

void CanvasInput::stripLoopStart(double x)
{
    // With no loop active, the strip opens one: the end not being dragged defaults to the sketch's
    // end, and setLoop switches the loop on. Dragging to 2 s in an 8 s sketch gives a loop from 2
    // to 8. The canvas's markers keep the loop's on or off state instead.
    const double end = session_.loop().loopActive() ? session_.loop().loopEnd() : session_.sketch().duration();
    const double start = std::max(std::min(x * session_.timeline().seconds(), end - kMinLoopSeconds), 0.0);
    session_.loop().setLoop(true, start, end);
}

void CanvasInput::stripLoopEnd(double x)
{
    const double T = session_.timeline().seconds();
    // The counterpart for the end: a new loop starts at 0.
    const double start = session_.loop().loopActive() ? session_.loop().loopStart() : 0.0;
    const double end = std::max(std::min(x * T, T), start + kMinLoopSeconds);
    session_.loop().setLoop(true, start, end);
}

bool CanvasInput::shortcut(const QString& text)
{
    return session_.transport().handleKey(text);
}

} // namespace sorv
