// The frame tick's order and per-vibe gating through a spy of its steps, the wall's reset and
// step lengths, the auto-zoom and the easing, and the real steps on the simulations.

#include "canvas/frame_tick/frame_tick.h"
#include "canvas/frame_tick/simulation_steps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sorv {
namespace {

// Records each step as "name" or "name+" / "name-" for its active flag, and what it was given.
class SpySteps : public FrameSteps {
public:
    // The camera is optional and not owned: it must outlive the spy, and without it
    // `zoomAtReadout` stays 0.
    explicit SpySteps(const ZoomPanCamera* camera = nullptr) : camera_(camera) {}

    void wake(double, std::optional<double> cursor) override
    {
        log("wake");
        wakeCursor = cursor;
    }
    void particles(double, bool active) override { log("particles", active); }
    void bees(double, std::optional<double>, bool active, const SceneWindow& w) override
    {
        log("bees", active);
        beeWindow = w;
    }
    void ships(double, std::optional<double>, bool active, const SceneWindow&) override { log("ships", active); }
    void shipDodges() override { log("dodges"); }
    void gnats(double, bool active) override
    {
        log("gnats", active);
        gnatsActive = active;
    }
    void birds(double, bool active, float cursor) override
    {
        log("birds", active);
        birdCursor = cursor;
    }
    void ink(std::int64_t, std::optional<double> stirX) override
    {
        log("ink");
        inkStir = stirX;
    }
    // Takes no step length, so a reset leaves `dts` untouched and its entries still line up one to
    // one with the wall and waterfall steps.
    void wallReset() override { log("reset"); }
    void wall(double dt) override
    {
        log("wall");
        // Wall and waterfall append to the same list, so a test that switches between the two
        // vibes can read their consecutive step lengths side by side.
        dts.push_back(dt);
    }
    void waterfall(std::optional<double> feedAt, double dt) override
    {
        log("waterfall");
        waterfallFeed = feedAt;
        dts.push_back(dt);
    }
    void readout(double seconds) override
    {
        log("readout");
        readoutSeconds = seconds;
        // Sampled during the call, because once the frame is over the camera no longer tells
        // whether the readout ran before or after the zoom was eased.
        if (camera_)
            zoomAtReadout = camera_->zoomX;
    }

    std::string joined() const
    {
        std::string s;
        for (const std::string& step : steps)
            s += (s.empty() ? "" : " ") + step;
        return s;
    }

    std::vector<std::string> steps;
    std::optional<double> wakeCursor;
    SceneWindow beeWindow;
    bool gnatsActive = false;
    // Starts at a value outside 0 to 1, so a birds step that never ran can't pass for one that was
    // given a cursor.
    float birdCursor = -1.0f;
    std::optional<double> inkStir;
    std::optional<double> waterfallFeed;
    std::vector<double> dts;
    double readoutSeconds = -1.0;
    double zoomAtReadout = 0.0;

private:
    void log(const char* name) { steps.emplace_back(name); }
    void log(const char* name, bool active) { steps.push_back(std::string(name) + (active ? "+" : "-")); }
    const ZoomPanCamera* camera_;
};

// Shared starting inputs: a 30 s timeline, whose auto-zoom target is 30 / 7.5 = 4, with the cursor
// at 0.3. Tests that need another zoom have to set `userZoomed` or change the length.
FrameInputs inputsFor(SorvVibe vibe)
{
    FrameInputs in;
    in.vibe = vibe;
    in.cursor = 0.3;
    in.timelineFrames = 48000 * 30;
    in.sampleRate = 48000;
    return in;
}

TEST(FrameTick, StepsInFixedOrderGatedByVibe)
{
    struct Case {
        SorvVibe vibe;
        const char* steps;
    };
    // The swarm steps are called in all seven vibes and told by their flag whether they are
    // active, whereas dodges, ink, wall and waterfall are called in their own vibe alone. The
    // exact string comparison therefore catches a step that is missing, extra or out of order.
    const Case cases[] = {
        {SorvVibe::calm, "wake particles- bees- ships- gnats- birds- readout"},
        {SorvVibe::meadow, "wake particles+ bees+ ships- gnats+ birds- readout"},
        {SorvVibe::sorv, "wake particles- bees- ships+ dodges gnats- birds- readout"},
        {SorvVibe::drive, "wake particles- bees- ships- gnats- birds+ readout"},
        {SorvVibe::strata, "wake particles- bees- ships- gnats- birds- ink readout"},
        {SorvVibe::wall, "wake particles- bees- ships- gnats- birds- wall readout"},
        {SorvVibe::waterfall, "wake particles- bees- ships- gnats- birds- waterfall readout"},
    };
    for (const Case& c : cases) {
        ZoomPanCamera camera;
        camera.zoomX = 4.0; // gnats may move in the meadow
        SpySteps spy;
        // A new tick for each vibe, so no previous date or recording state carries over from the
        // case before.
        FrameTick tick;
        tick.run(100.0, inputsFor(c.vibe), camera, spy);
        EXPECT_EQ(spy.joined(), c.steps) << rawValue(c.vibe);
    }
}

TEST(FrameTick, GnatsMoveOnlyWhileTheMeadowIsZoomedBeyondTheLimitBeforeEasing)
{
    struct Case {
        double zoomX;
        double target;
        bool moving;
    };
    // The limit itself doesn't count as beyond it: 1.9 holds the gnats still and 1.91 lets them
    // move. In the second row easing would give 1.9 + (64 - 1.9) * 0.1 = 8.11, so testing the zoom
    // after easing would wrongly start them.
    const Case cases[] = {
        {1.0, 1.0, false},
        {1.9, 64.0, false}, // the easing would pass the limit this frame
        {1.91, 1.91, true},
        {2.0, 1.0, true}, // eased to 1.9 after the gnats stepped
    };
    for (const Case& c : cases) {
        ZoomPanCamera camera;
        camera.zoomX = c.zoomX;
        camera.zoomXTarget = c.target;
        // Keeps the auto-zoom from replacing the case's target with 4, the value for a 30 s
        // timeline.
        camera.userZoomed = true;
        SpySteps spy;
        FrameTick tick;
        tick.run(1.0, inputsFor(SorvVibe::meadow), camera, spy);
        EXPECT_EQ(spy.gnatsActive, c.moving) << c.zoomX << " → " << c.target;
    }
}

TEST(FrameTick, WallResetsOnceAtEachRisingEdgeAndStepsByTheFrameGap)
{
    ZoomPanCamera camera;
    SpySteps spy;
    // One tick serves all five frames, since both the rising edge and the frame gap are found by
    // comparing with the frame before.
    FrameTick tick;
    FrameInputs in = inputsFor(SorvVibe::wall);
    // Recording rises at frames 1 and 4. Frame 2 stays on and must not reset again, and the off
    // frame 3 is what arms the second reset.
    const bool recording[] = {false, true, true, false, true};
    const double dates[] = {10.0, 10.05, 10.09, 10.2, 10.21};
    for (int i = 0; i < 5; ++i) {
        in.isRecording = recording[i];
        tick.run(dates[i], in, camera, spy);
    }
    int resets = 0;
    for (std::size_t i = 0; i < spy.steps.size(); ++i)
        if (spy.steps[i] == "reset") {
            ++resets;
            // The reset comes before the step of the same frame, so the new recording's first step
            // already runs on the fresh wall. Index i + 1 exists because a readout ends the frame.
            EXPECT_EQ(spy.steps[i + 1], "wall");
        }
    EXPECT_EQ(resets, 2);
    ASSERT_EQ(spy.dts.size(), 5u);
    // The first frame has no earlier date to measure from, so it gets a nominal 1/24 s.
    EXPECT_DOUBLE_EQ(spy.dts[0], 1.0 / 24.0);
    EXPECT_NEAR(spy.dts[1], 0.05, 1e-9);
    EXPECT_NEAR(spy.dts[3], 0.11, 1e-9);
}

TEST(FrameTick, SwitchingIntoTheWallStepsOneFrameNotTheFirstFrameLength)
{
    ZoomPanCamera camera;
    SpySteps spy;
    FrameTick tick;
    // The calm frames add nothing to `dts` but must still move the remembered date on. If only
    // wall frames did so, the step at 5.52 would be 1/24 s, about 0.042, instead of 5.52 - 5.5 =
    // 0.02.
    tick.run(5.0, inputsFor(SorvVibe::calm), camera, spy);
    tick.run(5.5, inputsFor(SorvVibe::calm), camera, spy);
    tick.run(5.52, inputsFor(SorvVibe::wall), camera, spy);
    tick.run(5.54, inputsFor(SorvVibe::waterfall), camera, spy);
    ASSERT_EQ(spy.dts.size(), 2u);
    EXPECT_NEAR(spy.dts[0], 0.02, 1e-9);
    EXPECT_NEAR(spy.dts[1], 0.02, 1e-9);
}

TEST(FrameTick, FeedsAndStirsOnlyWhenThereIsSomethingToFollow)
{
    struct Case {
        std::optional<double> cursor;
        bool recording;
        bool moving;
        std::optional<double> feed;
        std::optional<double> stir;
        float birds;
    };
    // Feeding needs a cursor and a recording, stirring a cursor and movement. Birds depend on
    // neither flag, and fall back to the middle, 0.5, when there is no cursor.
    const Case cases[] = {
        {0.3, true, true, 0.3, 0.3, 0.3f},
        {0.3, false, false, std::nullopt, std::nullopt, 0.3f},
        {std::nullopt, true, true, std::nullopt, std::nullopt, 0.5f},
    };
    for (const Case& c : cases) {
        FrameInputs in = inputsFor(SorvVibe::waterfall);
        in.cursor = c.cursor;
        in.isRecording = c.recording;
        in.cursorMoving = c.moving;
        ZoomPanCamera camera;
        SpySteps spy;
        FrameTick tick;
        tick.run(1.0, in, camera, spy);
        // The waterfall and the ink never step in the same vibe, so a second frame is needed to
        // see the stir. The wake and bird cursors checked below are those of this second frame.
        in.vibe = SorvVibe::strata;
        tick.run(1.04, in, camera, spy);
        EXPECT_EQ(spy.waterfallFeed, c.feed);
        EXPECT_EQ(spy.inkStir, c.stir);
        EXPECT_EQ(spy.wakeCursor, c.cursor);
        EXPECT_FLOAT_EQ(spy.birdCursor, c.birds);
    }
}

TEST(FrameTick, SwarmsSeeTheVisibleWindowClampedInsideTheTimeline)
{
    ZoomPanCamera camera;
    camera.zoomX = 4.0;
    camera.camX = 0.02;
    camera.panY = 0.99;
    SpySteps spy;
    FrameTick tick;
    tick.run(1.0, inputsFor(SorvVibe::meadow), camera, spy);
    // Half the visible width is 0.5 / 4 = 0.125, so centres are held between 0.125 and 0.875: 0.02
    // is raised to the lower bound and 0.99 lowered to the upper.
    EXPECT_DOUBLE_EQ(spy.beeWindow.halfSpan, 0.125);
    EXPECT_DOUBLE_EQ(spy.beeWindow.centreX, 0.125);
    EXPECT_DOUBLE_EQ(spy.beeWindow.centreY, 0.875);
}

TEST(FrameTick, AutoZoomShowsSevenAndAHalfSecondsPerScreenWithinLimits)
{
    struct Case {
        double seconds;
        double target;
    };
    // The target is the length over 7.5, held to 1 through 64: 3 s would give 0.4 and becomes 1,
    // 60 s gives 8, and 3600 s would give 480 and becomes 64.
    const Case cases[] = {{3.0, 1.0}, {7.5, 1.0}, {15.0, 2.0}, {60.0, 8.0}, {480.0, 64.0}, {3600.0, 64.0}};
    for (const Case& c : cases) {
        FrameInputs in = inputsFor(SorvVibe::calm);
        in.timelineFrames = std::int64_t(c.seconds * 48000);
        ZoomPanCamera camera;
        SpySteps spy(&camera);
        FrameTick tick;
        tick.run(1.0, in, camera, spy);
        EXPECT_DOUBLE_EQ(camera.zoomXTarget, c.target) << c.seconds;
        // The readout comes after the easing.
        EXPECT_DOUBLE_EQ(spy.zoomAtReadout, 1.0 + (c.target - 1.0) * 0.1) << c.seconds;
    }
    // A pinched zoom holds while the timeline grows.
    FrameInputs in = inputsFor(SorvVibe::calm);
    // Two minutes would ask for a zoom of 16, far enough from 3 to show if the pinched target were
    // overwritten.
    in.timelineFrames = 48000 * 120;
    ZoomPanCamera camera;
    camera.userZoomed = true;
    camera.zoomXTarget = 3.0;
    SpySteps spy;
    FrameTick().run(1.0, in, camera, spy);
    EXPECT_DOUBLE_EQ(camera.zoomXTarget, 3.0);
}

TEST(FrameTick, EasesZoomPanAndCameraOneStepPerFrame)
{
    FrameInputs in = inputsFor(SorvVibe::calm);
    in.timelineFrames = 48000 * 60; // auto-zoom target 8
    in.cursor = 0.9;
    ZoomPanCamera camera;
    camera.zoomYTarget = 5.0;
    camera.panYTarget = 0.9;
    SpySteps spy;
    FrameTick tick;
    tick.run(1.0, in, camera, spy);
    // Zooms cover a tenth of the remaining distance per frame: 1 + 7 * 0.1 = 1.7 across and 1 + 4
    // * 0.1 = 1.4 down.
    EXPECT_DOUBLE_EQ(camera.zoomX, 1.7);
    EXPECT_DOUBLE_EQ(camera.zoomY, 1.4);
    // The camera's target is clamped with the eased zoom: h = 0.5 / 1.7.
    EXPECT_DOUBLE_EQ(camera.camX, 0.5 + (std::min(0.9, 1.0 - 0.5 / 1.7) - 0.5) * 0.07);
    // The pan moves by 7 % like the camera, but in calm its target of 0.9 isn't cut back to the
    // horizontal window, which would have stopped it near 0.706.
    EXPECT_DOUBLE_EQ(camera.panY, 0.5 + 0.4 * 0.07);

    // A held pinch anchor eases the vertical zoom fast.
    camera.zoomAnchorContentY = 0.5;
    // Taken before the second frame, as the run overwrites it. With the anchor held, 1.4 goes
    // halfway to 5, to 3.2; the usual tenth would give only 1.76.
    const double zy = camera.zoomY;
    tick.run(1.04, in, camera, spy);
    EXPECT_DOUBLE_EQ(camera.zoomY, zy + (5.0 - zy) * 0.5);
}

TEST(FrameTick, CameraFollowsThePinThenTheCursorThenTheOverdubMarkerThenTheMiddle)
{
    struct Case {
        std::optional<double> pinned;
        std::optional<double> cursor;
        std::optional<double> overdubSeconds;
        double zoom;
        double target;
    };
    // Where several sources are set, the earlier column wins. The chosen position is then kept
    // half a window from the ends, so at zoom 4 a cursor at 0.01 becomes 0.125, and at zoom 1 only
    // 0.5 is left.
    const Case cases[] = {
        {0.6, 0.3, 2.0, 4.0, 0.6},
        {std::nullopt, 0.3, 2.0, 4.0, 0.3},
        {std::nullopt, std::nullopt, 12.0, 4.0, 0.4}, // 12 s of a 30 s timeline
        {std::nullopt, std::nullopt, std::nullopt, 4.0, 0.5},
        {std::nullopt, 0.01, std::nullopt, 4.0, 0.125},
        {0.9, 0.1, std::nullopt, 1.0, 0.5}, // the whole timeline shows: always the middle
    };
    for (const Case& c : cases) {
        FrameInputs in = inputsFor(SorvVibe::sorv);
        in.cursor = c.cursor;
        in.overdubPos = c.overdubSeconds;
        ZoomPanCamera camera;
        // Zoom and target are equal, and the zoom counts as the user's, so the frame leaves it
        // alone. Otherwise the last case would ease from 1 towards 4, reach 1.3, and let the
        // camera leave the middle.
        camera.zoomX = camera.zoomXTarget = c.zoom;
        camera.userZoomed = true;
        camera.camX = 0.5;
        camera.camXUser = c.pinned;
        SpySteps spy;
        FrameTick().run(1.0, in, camera, spy);
        // One frame covers 7 % of the way from 0.5, so the pin at 0.6 gives 0.507.
        EXPECT_DOUBLE_EQ(camera.camX, 0.5 + (c.target - 0.5) * 0.07) << c.target;
    }
}

// The real steps: a ship respawn event outside the swarm is dropped and later ones still land.
TEST(SimulationSteps, DropsRespawnEventsOutsideTheSwarm)
{
    const double start = 1000.0;
    sim::WakeField wake(240, 0.18f, start);
    sim::ParticleField particles(16);
    sim::BeeSwarm bees(3), ships(3);
    sim::ShipPuffTrail trail(60, 3, 14, 24);
    sim::GnatSwarm gnats(2);
    sim::BirdSwarm birds(1, 2, 7);
    sim::InkEngine ink(16, 8);
    sim::BlockWall wall(40, 14);
    sim::WaterfallField waterfall;
    // The steps work on these very objects, not on copies, which is why the checks below can read
    // the results from `trail` and `ships`.
    SimulationSteps steps({wake, particles, bees, ships, trail, gnats, birds, ink, wall, waterfall}, {});
    // Three ships make 0 to 2 the valid indices. Both bad events, one past the end and one
    // negative, come before the good one, so a loop that stopped at the first bad index would fail
    // here.
    trail.respawnEvents = {{7, 0.1f, 0.1f}, {-1, 0.2f, 0.2f}, {1, 0.25f, 0.75f}};
    // Set away from the values expected after a respawn, so the checks show that the respawn
    // clears them.
    ships.bees[1].inspecting = true;
    ships.bees[1].focus = 2;
    steps.shipDodges();
    // Dropped events are removed along with the handled one, so they don't come back on the next
    // frame.
    EXPECT_TRUE(trail.respawnEvents.empty());
    EXPECT_FLOAT_EQ(ships.bees[1].x, 0.25f);
    EXPECT_FLOAT_EQ(ships.bees[1].y, 0.75f);
    EXPECT_FALSE(ships.bees[1].inspecting);
    EXPECT_EQ(ships.bees[1].focus, -1);
    // A respawned ship restarts with half the wander time on its timer.
    EXPECT_FLOAT_EQ(ships.bees[1].timer, ships.wanderSeconds * 0.5f);
}

} // namespace
} // namespace sorv
