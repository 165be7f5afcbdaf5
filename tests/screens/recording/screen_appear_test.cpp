// What the screen brings back from the sketch when it appears, and how it follows the vibe.
#include "screen_fixture.h"

#include "screens/recording/canvas/recording_canvas.h"

#include <cmath>
#include <limits>

using namespace sorv;
using namespace sorv::test;

TEST(ScreenAppear, TheVibeComesFromTheSketchOrForAnEmptyOneFromTheLastChosen)
{
    // The length decides which source wins: at 0 samples the last chosen vibe is used, otherwise
    // the sketch's own. The showing column is what the tweaks hold before the screen appears.
    struct Case {
        const char* lastVibe;
        std::int64_t length;
        SorvVibe sketchVibe;
        SorvVibe showing;
        SorvVibe expected;
    };
    // The stored word need not be the enumerator's name: "brick" stands for waterfall. An unknown
    // word leaves the showing vibe in place, so the third row ends at sorv, and that replaces the
    // calm the sketch was saved with.
    const Case cases[] = {
        {"meadow", 0, SorvVibe::calm, SorvVibe::calm, SorvVibe::meadow},
        {"brick", 0, SorvVibe::calm, SorvVibe::calm, SorvVibe::waterfall},
        {"nothing-like-a-vibe", 0, SorvVibe::calm, SorvVibe::sorv, SorvVibe::sorv},
        {"meadow", 48000, SorvVibe::drive, SorvVibe::calm, SorvVibe::drive},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastVibe);
        ScreenFixture fx;
        fx.defaults.setValue("sorv.lastVibe", c.lastVibe);
        fx.tweaks.setVibe(c.showing);
        SorvRecording sketch = ScreenFixture::newSketch();
        sketch.lengthSamples = c.length;
        sketch.vibe = c.sketchVibe;
        ASSERT_TRUE(fx.store->save(sketch));
        fx.make(sketch).appear();
        // The shown vibe, the session's copy and the stored sketch have to agree after appearing;
        // a mismatch would bring back another vibe on the next visit.
        EXPECT_EQ(fx.tweaks.vibe(), c.expected);
        EXPECT_EQ(fx.screen->session().sketch().vibe, c.expected);
        EXPECT_EQ(fx.store->find(sketch.id)->vibe, c.expected);
    }
}

TEST(ScreenAppear, StoredViewValuesAreRestoredOnlyWhenTheyAreNumbersInRange)
{
    // Comparisons with NaN are false, so a check that only rejects values below or above a limit
    // would let it through.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        SorvVibe vibe;
        std::optional<double> zoom, zoomY, panY, panX;
        double zoomAfter, zoomYAfter, panYAfter;
        std::optional<double> camXAfter;
    };
    // At zoom 4 a quarter of the height is visible, so the centre has to stay at least half of
    // that, 0.125, from the edge: a stored 0.05 moves to 0.125. Calm keeps 0.05. In the last row
    // zoom 1000 is held at 64, vertical zoom 20 at 8, and both pans at 1.
    const Case cases[] = {
        {"nothing stored", SorvVibe::sorv, {}, {}, {}, {}, 1.0, 1.0, 0.5, {}},
        {"zoom below 1 is not restored, 1 is", SorvVibe::sorv, 0.8, 1.0, {}, 0.3, 1.0, 1.0, 0.5, 0.3},
        {"pan held in the window at zoom 4", SorvVibe::sorv, 4.0, {}, 0.05, {}, 4.0, 1.0, 0.125, {}},
        {"calm pans the whole height", SorvVibe::calm, 4.0, {}, 0.05, {}, 4.0, 1.0, 0.05, {}},
        {"NaN everywhere", SorvVibe::sorv, nan, nan, nan, nan, 1.0, 1.0, 0.5, {}},
        {"past the gestures' limits", SorvVibe::calm, 1000.0, 20.0, 7.0, 2.0, 64.0, 8.0, 1.0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenFixture fx;
        SorvRecording sketch = ScreenFixture::newSketch();
        sketch.lengthSamples = 48000;
        sketch.vibe = c.vibe;
        sketch.viewZoom = c.zoom;
        sketch.viewZoomY = c.zoomY;
        sketch.viewPanY = c.panY;
        sketch.viewPanX = c.panX;
        // The tweaks already show the sketch's vibe, so appearing brings no vibe change that could
        // disturb the restored view.
        fx.tweaks.setVibe(c.vibe);
        fx.make(sketch).appear();
        // The canvas starts there: drawn values, targets and the next pinch's base alike.
        const ZoomPanCamera& camera = fx.screen->canvas().camera();
        EXPECT_EQ(camera.zoomX, c.zoomAfter);
        EXPECT_EQ(camera.zoomXTarget, c.zoomAfter);
        EXPECT_EQ(camera.zoomXAtPinchStart, c.zoomAfter);
        EXPECT_EQ(camera.zoomY, c.zoomYAfter);
        EXPECT_EQ(camera.zoomYTarget, c.zoomYAfter);
        EXPECT_DOUBLE_EQ(camera.panY, c.panYAfter);
        EXPECT_DOUBLE_EQ(camera.panYTarget, c.panYAfter);
        EXPECT_EQ(camera.camXUser, c.camXAfter);
        // An empty user position means the camera is not pinned, and it then sits at the middle,
        // 0.5.
        EXPECT_EQ(camera.camX, c.camXAfter.value_or(0.5));
        EXPECT_EQ(fx.screen->session().camera().camXUser(), c.camXAfter);
        EXPECT_EQ(fx.screen->session().camera().zoomX(), c.zoomAfter);
    }
}

TEST(ScreenAppear, AStoredLoopIsPushedToTheEngineOnlyWhenItIsARealSpan)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double start, end;
        bool active;
        bool pushed;
    };
    // A span counts when both ends are numbers, the start is not negative and the end lies after
    // it. The last row is a good span that is switched off: its end is still taken over, but the
    // loop stays inactive.
    const Case cases[] = {{1.0, 3.0, true, true},
                          {2.0, 2.0, true, false},
                          {nan, 3.0, true, false},
                          {-1.0, 3.0, true, false},
                          {0.5, 1.5, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        ScreenFixture fx;
        SorvRecording sketch = ScreenFixture::newSketch();
        // Four seconds of length, so the ends at 1.5, 2 and 3 seconds all lie inside and a refusal
        // comes from the span alone.
        sketch.lengthSamples = 4 * 48000;
        sketch.loopStart = c.start;
        sketch.loopEnd = c.end;
        sketch.loopActive = c.active;
        fx.make(sketch).appear();
        RecordingSession& s = fx.screen->session();
        EXPECT_EQ(s.loop().loopActive(), c.pushed && c.active);
        EXPECT_EQ(s.loop().loopEnd(), c.pushed ? c.end : 0.0);
        EXPECT_EQ(fx.screen->engine().loopActive(), c.pushed && c.active);
    }
}

TEST(ScreenAppear, TheSketchFollowsEveryVibeChangeUntilTheScreenLeaves)
{
    ScreenFixture fx;
    fx.tweaks.setVibe(SorvVibe::calm);
    SorvRecording sketch = ScreenFixture::newSketch();
    sketch.lengthSamples = 48000;
    ASSERT_TRUE(fx.store->save(sketch));
    fx.make(sketch).appear();
    // No save is asked for here; the change alone has to reach the store.
    fx.tweaks.setVibe(SorvVibe::strata);
    EXPECT_EQ(fx.store->find(sketch.id)->vibe, SorvVibe::strata);
    fx.screen->session().look().setVibe(SorvVibe::meadow); // the settings' binding
    EXPECT_EQ(fx.store->find(sketch.id)->vibe, SorvVibe::meadow);
    EXPECT_EQ(fx.defaults.value("sorv.lastVibe").toString(), "meadow");

    fx.screen->exitCommit();
    // The tweaks outlive the screen, so a later change must no longer be written into the sketch
    // that was left: it keeps meadow.
    fx.tweaks.setVibe(SorvVibe::drive);
    EXPECT_EQ(fx.store->find(sketch.id)->vibe, SorvVibe::meadow);
}

TEST(ScreenAppear, TheSketchsColourIsShown)
{
    ScreenFixture fx;
    SorvRecording sketch = ScreenFixture::newSketch();
    sketch.pickedColor = WaveformColor{0.2, 0.4, 0.6};
    fx.make(sketch).appear();
    // The fixture appends every colour it is told to apply, so the last entry is the one in force.
    // An empty entry would mean no picked colour, hence the second check before it is read.
    ASSERT_FALSE(fx.colors.empty());
    ASSERT_TRUE(fx.colors.back());
    EXPECT_EQ(fx.colors.back()->green, 0.4);
    EXPECT_EQ(fx.screen->session().look().pickedColor()->blue, 0.6);
}
