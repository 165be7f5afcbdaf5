// What a finger or pointer does on the recording canvas and on the timeline strip: taps and
// relocations, scrubs with a rate set by the finger's height, the loop markers, the zoom-pan
// gesture's pinch, pan and scroll, and the screen's keys.

#include "audio/sorv_audio_engine.h"
#include "screens/recording/recording_canvas.h"
#include "screens/recording/recording_session.h"

#include <algorithm>
#include <cmath>

namespace sorv {

namespace {
// The loop is never shorter than this.
constexpr double kMinLoopSeconds = 0.05;
} // namespace

double scrubRateScale(double y)
{
    if (std::isnan(y) || y >= 1.0)
        return 0.5;
    if (y < 0.0)
        return 2.0;
    if (y <= 0.5)
        return 2.0 - 2.0 * y;
    return 1.5 - y;
}

void RecordingCanvas::tap(double x, double y)
{
    // In paint mode a tap also hands its height to the look, and still relocates below.
    if (session_.look().paintModeEnabled())
        session_.look().setPaintMode(true, y);
    double t = std::max(x * timelineSeconds(), 0.0);
    const double duration = session_.sketch().duration();
    // An empty sketch has no end to hold to, so just the lower bound of 0 applies.
    if (duration > 0.0)
        t = std::min(t, duration);
    if (session_.take().isOverdubbing()) {
        session_.transport().relocateTake(t, true);
        return;
    }
    session_.camera().setOverdubPos(t);
    engine_.setPlayhead(t);
    emit framesWanted();
}

void RecordingCanvas::scrubStep(bool begin, double x, double y)
{
    // A scrub step is dropped while an overdub runs or a camera gesture has the fingers. Each step
    // checks again, so a scrub that began earlier stops moving too.
    if (session_.take().isOverdubbing() || camera_.twoFingersDown || camera_.zoomInteracting || camera_.panActive)
        return;
    const double rate = scrubRateScale(y);
    if (begin)
        engine_.beginScrub(x, rate);
    else
        engine_.updateScrub(x, rate);
}

void RecordingCanvas::scrubStart(double x, double y)
{
    scrubStep(true, x, y);
}

void RecordingCanvas::scrubChange(double x, double y)
{
    scrubStep(false, x, y);
}

void RecordingCanvas::scrubEnd()
{
    if (!session_.take().isOverdubbing())
        engine_.endScrub(true);
}

void RecordingCanvas::loopStartDragged(double x)
{
    const double end = session_.loop().loopEnd();
    // With the loop end at 5 s, a marker dragged to 6 s stops at 4.95 s.
    const double start = std::max(std::min(x * timelineSeconds(), end - kMinLoopSeconds), 0.0);
    session_.loop().setLoop(session_.loop().loopActive(), start, end);
}

void RecordingCanvas::loopEndDragged(double x)
{
    const double T = timelineSeconds();
    const double start = session_.loop().loopStart();
    // With the loop start at 3 s, a marker dragged to 1 s stops at 3.05 s.
    const double end = std::max(std::min(x * T, T), start + kMinLoopSeconds);
    session_.loop().setLoop(session_.loop().loopActive(), start, end);
}

void RecordingCanvas::pinchZoom(double scale, double scaleX, double scaleY, double anchorY)
{
    pullCamera();
    // Remembered to spot a change, since frameAdvanced is what notifies QML of zoomInteracting.
    const bool wasZoomed = camera_.zoomInteracting;
    camera_.pinchZoom(scale, scaleX, scaleY, anchorY, calm());
    if (camera_.zoomInteracting)
        session_.markTraining(QStringLiteral("zoom-in"));
    pushCamera();
    if (wasZoomed != camera_.zoomInteracting)
        emit frameAdvanced();
    emit framesWanted();
}

void RecordingCanvas::pinchEnd()
{
    camera_.pinchEnd();
    emit frameAdvanced();
    emit framesWanted();
}

void RecordingCanvas::pan(double dy)
{
    camera_.panVertical(dy, calm());
    emit framesWanted();
}

void RecordingCanvas::panEnd()
{
    camera_.panEnd();
    emit framesWanted();
}

void RecordingCanvas::scroll(double dxFraction, double dy)
{
    pullCamera();
    camera_.scroll(dxFraction, dy, calm());
    pushCamera();
    emit framesWanted();
}

void RecordingCanvas::scrollEnd()
{
    camera_.scrollEnd();
    emit framesWanted();
}

void RecordingCanvas::setTwoFingers(bool down)
{
    if (down == camera_.twoFingersDown)
        return;
    camera_.twoFingersDown = down;
    // A second finger landing ends a scrub at once; playback resumes as it was.
    if (down && engine_.isScrubbing())
        engine_.endScrub(true);
    emit frameAdvanced();
    emit framesWanted();
}

void RecordingCanvas::stripSeek(double x)
{
    const double t = x * timelineSeconds();
    // Both copies of the pinned centre are cleared, the camera's and the session's; clearing one
    // would leave the other still pinned.
    camera_.camXUser.reset();
    session_.camera().setCamXUser(std::nullopt);
    if (session_.take().isOverdubbing())
        session_.transport().relocateTake(t, false);
    else
        engine_.setPlayhead(t);
    emit framesWanted();
}

void RecordingCanvas::stripLoopStart(double x)
{
    // Without an active loop the far edge is the sketch's end: dragging to 5 s in a 20 s sketch
    // switches on a loop from 5 to 20 s.
    const double end = session_.loop().loopActive() ? session_.loop().loopEnd() : session_.sketch().duration();
    const double start = std::max(std::min(x * timelineSeconds(), end - kMinLoopSeconds), 0.0);
    session_.loop().setLoop(true, start, end);
}

void RecordingCanvas::stripLoopEnd(double x)
{
    const double T = timelineSeconds();
    // An inactive loop starts from 0 here, so its stored start is not picked up: a marker dragged
    // to 5 s gives a loop from 0 to 5 s.
    const double start = session_.loop().loopActive() ? session_.loop().loopStart() : 0.0;
    const double end = std::max(std::min(x * T, T), start + kMinLoopSeconds);
    session_.loop().setLoop(true, start, end);
}

bool RecordingCanvas::shortcut(const QString& text)
{
    return session_.transport().handleKey(text);
}

} // namespace sorv
