/*
 * Advances the canvas by one frame: the scene steps run first, in a fixed order, and the camera
 * eases after them. The scenes therefore see the camera as the previous frame left it. Several
 * steps are called under every vibe, with a flag telling whether theirs is showing.
 */
#include "canvas/frame_tick.h"

#include <algorithm>

namespace sorv {

double FrameInputs::timelineSeconds() const
{
    return double(timelineFrames) / std::max(sampleRate, 1.0);
}

void FrameTick::run(double now, const FrameInputs& in, ZoomPanCamera& camera, FrameSteps& steps)
{
    const SorvVibe vibe = in.vibe;
    steps.tuneWake(in.tuning);
    steps.wake(now, in.cursor);
    steps.particles(now, vibe == SorvVibe::meadow);

    SceneWindow window;
    window.halfSpan = camera.halfSpan();
    // Keeps the window inside 0 to 1: a half span of 0.25 limits the centre to 0.25 to 0.75. The
    // half span must not exceed 0.5, or the clamp's bounds would cross.
    window.centreX = std::clamp(camera.camX, window.halfSpan, 1.0 - window.halfSpan);
    window.centreY = std::clamp(camera.panY, window.halfSpan, 1.0 - window.halfSpan);
    steps.bees(now, in.cursor, vibe == SorvVibe::meadow, window);
    steps.ships(now, in.cursor, vibe == SorvVibe::sorv, window);
    if (vibe == SorvVibe::sorv)
        steps.shipDodges();
    // The zoom as it stood before this frame's easing.
    steps.gnats(now, vibe == SorvVibe::meadow && camera.zoomX > kGnatZoom);
    steps.birds(now, vibe == SorvVibe::drive, float(in.cursor.value_or(0.5)));
    if (vibe == SorvVibe::strata)
        steps.ink(in.timelineFrames, in.cursorMoving ? in.cursor : std::nullopt);

    // The tick time is stored under every vibe, so switching to the wall doesn't produce one huge
    // step.
    const double dt = lastWallTick ? now - *lastWallTick : kFirstFrameDt;
    if (vibe == SorvVibe::wall) {
        // Only the start of a recording resets the wall, not each frame of it.
        if (in.isRecording && !wallWasRecording)
            steps.wallReset();
        wallWasRecording = in.isRecording;
        steps.wall(dt);
    }
    if (vibe == SorvVibe::waterfall)
        steps.waterfall(in.isRecording ? in.cursor : std::nullopt, dt);
    lastWallTick = now;

    const bool calm = vibe == SorvVibe::calm;
    camera.autoZoom(in.timelineSeconds());
    camera.easeZoom();
    const double seconds = in.timelineSeconds();
    // The overdub position goes in as a fraction of the timeline: 3 s of 12 s is 0.25.
    camera.easeCamera(in.cursor, in.overdubPos ? std::optional<double>(*in.overdubPos / seconds) : std::nullopt);
    camera.easePan(calm);
    steps.readout(in.readoutSeconds);
}

} // namespace sorv
