/*
 * Advances the canvas by one frame: the vibe and Reduce Motion gate the simulation steps, then the
 * camera eases and the readout is refreshed. The simulations get the view as the previous frame
 * left it, since the camera moves after them. The last tick time and the recording flag persist
 * between calls.
 */
#include "canvas/frame_tick/frame_tick.h"

#include <algorithm>
#include <cmath>

namespace sorv {

double FrameInputs::timelineSeconds() const
{
    // The floor of 1 keeps a zero rate from dividing by zero; 360000 frames at 48000 give 7.5 s.
    return double(timelineFrames) / std::max(sampleRate, 1.0);
}

void FrameTick::run(double now, const FrameInputs& in, ZoomPanCamera& camera, FrameSteps& steps)
{
    const SorvVibe vibe = in.vibe;
    const bool ambient = !in.reduceMotion;
    steps.wake(now, in.cursor);
    steps.particles(now, ambient && vibe == SorvVibe::meadow);

    SceneWindow window;
    window.halfSpan = camera.halfSpan();
    // halfSpan is at most 0.5, so the bounds never cross: zoom 1 allows only 0.5, zoom 2 allows
    // 0.25 to 0.75.
    window.centreX = std::clamp(camera.camX, window.halfSpan, 1.0 - window.halfSpan);
    window.centreY = std::clamp(camera.panY, window.halfSpan, 1.0 - window.halfSpan);
    steps.bees(now, in.cursor, ambient && vibe == SorvVibe::meadow, window);
    steps.ships(now, in.cursor, ambient && vibe == SorvVibe::sorv, window);
    if (ambient && vibe == SorvVibe::sorv)
        steps.shipDodges();
    // The zoom as it stood before this frame's easing.
    steps.gnats(now, ambient && vibe == SorvVibe::meadow && camera.zoomX > kGnatZoom);
    steps.birds(now, ambient && vibe == SorvVibe::drive, float(in.cursor.value_or(0.5)));
    if (vibe == SorvVibe::strata)
        steps.ink(in.timelineFrames, in.cursorMoving ? in.cursor : std::nullopt);

    const double dt = lastWallTick ? now - *lastWallTick : kFirstFrameDt;
    if (vibe == SorvVibe::wall) {
        if (in.isRecording && !wallWasRecording)
            steps.wallReset();
        wallWasRecording = in.isRecording;
        steps.wall(dt);
    }
    if (vibe == SorvVibe::waterfall)
        steps.waterfall(in.isRecording ? in.cursor : std::nullopt, dt);
    // Stored in every vibe, so the first wall or waterfall frame after a switch gets one frame's
    // dt, not the time since it last showed.
    lastWallTick = now;

    const bool calm = vibe == SorvVibe::calm;
    const ZoomPanCamera before = camera;
    // The target comes first, then the eased zoom, whose new span limits easeCamera().
    camera.autoZoom(in.timelineSeconds());
    camera.easeZoom();
    const double seconds = in.timelineSeconds();
    camera.easeCamera(in.cursor, in.overdubPos ? std::optional<double>(*in.overdubPos / seconds) : std::nullopt);
    camera.easePan(calm);
    // Moves as fractions of the view: a zoom's relative change, a centre's change times the zoom.
    constexpr double kUnseen = 0.01 / 2000.0;
    cameraSettled = std::abs(camera.zoomX - before.zoomX) <= kUnseen * camera.zoomX &&
        std::abs(camera.zoomY - before.zoomY) <= kUnseen * camera.zoomY &&
        std::abs(camera.camX - before.camX) * camera.zoomX <= kUnseen &&
        std::abs(camera.panY - before.panY) * camera.canvasZoomY(calm) <= kUnseen;
    steps.readout(in.readoutSeconds);
}

} // namespace sorv
