#pragma once

// The recording canvas's per-frame step: once per frame of the canvas's main timeline it feeds
// the cursor wake, steps every simulation the current vibe shows (in a fixed order, the others
// with an inactive flag or not at all), eases the camera one step toward its targets and
// refreshes the time readout. The steps themselves are behind FrameSteps, so the order and the
// gating can be watched; SimulationSteps runs them on the real simulations. Under Reduce Motion
// the ambient simulations are stepped inactive (they stand). Plain C++; main thread only.

#include "canvas/frame_tick/zoom_pan_camera.h"
#include "look/sorv_vibe.h"

#include <cstdint>
#include <optional>

namespace sorv {

// What the screen and its engine show at this frame.
struct FrameInputs {
    SorvVibe vibe = SorvVibe::calm;
    // The play or record position as a timeline fraction; none when nothing is loaded.
    std::optional<double> cursor;
    std::int64_t timelineFrames = 1;
    double sampleRate = 48000.0;
    // Seconds.
    std::optional<double> overdubPos;
    // The capture engine records.
    bool isRecording = false;
    // Playing, scrubbing or taking: the strata ink is stirred at the cursor.
    bool cursorMoving = false;
    // The running take's own elapsed time during a take, else the play position.
    double readoutSeconds = 0.0;
    // Reduce Motion: the vibes' ambient motion (particles, bees, ships, gnats, birds) stands.
    bool reduceMotion = false;

    double timelineSeconds() const;
};

// The part of the timeline the canvas shows: its centre and half width.
struct SceneWindow {
    double centreX = 0.5;
    double centreY = 0.5;
    double halfSpan = 0.5;
};

class FrameSteps {
public:
    virtual ~FrameSteps() = default;
    virtual void wake(double now, std::optional<double> cursor) = 0;
    virtual void particles(double now, bool active) = 0;
    virtual void bees(double now, std::optional<double> cursor, bool active, const SceneWindow& window) = 0;
    // The ship swarm, then its puff trail.
    virtual void ships(double now, std::optional<double> cursor, bool active, const SceneWindow& window) = 0;
    // The trail's dodges applied to the ships, and its respawn events consumed.
    virtual void shipDodges() = 0;
    virtual void gnats(double now, bool active) = 0;
    virtual void birds(double now, bool active, float cursor) = 0;
    // Remapped to the timeline, fed the bands, stirred at `stirX` (none stops stirring), stepped.
    virtual void ink(std::int64_t timelineFrames, std::optional<double> stirX) = 0;
    virtual void wallReset() = 0;
    // Hit with the live spectrum, then ticked.
    virtual void wall(double dt) = 0;
    // Fed the live spectrum at `feedAt` when given, then decayed.
    virtual void waterfall(std::optional<double> feedAt, double dt) = 0;
    virtual void readout(double seconds) = 0;
};

class FrameTick {
public:
    // The first frame of a screen steps the wall and waterfall by this.
    static constexpr double kFirstFrameDt = 1.0 / 24.0;
    // Gnats move only while the meadow is zoomed in beyond this.
    static constexpr double kGnatZoom = 1.9;

    void run(double now, const FrameInputs& in, ZoomPanCamera& camera, FrameSteps& steps);

    std::optional<double> lastWallTick;
    bool wallWasRecording = false;
    // The last run's easing moved the camera by less than a hundredth of a pixel of a view
    // 2000 pixels wide: it has reached its targets as far as any picture shows.
    bool cameraSettled = false;
};

} // namespace sorv
