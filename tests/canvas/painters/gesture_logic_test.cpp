// The canvas gesture's state machine at sub-point precision, which synthetic window events
// (whole points) cannot reach.

#include "canvas/painters/brush_waveform_state.h"
#include "canvas/painters/canvas_gesture.h"

#include <gtest/gtest.h>

namespace sorv {
namespace {

TEST(CanvasGestureLogic, ThresholdIsStrictlyMoreThanFourPoints)
{
    BrushWaveformState s;
    s.width = 320;
    s.height = 200;
    // Exactly 4 points is still a tap, while 4.01 in either direction is a scrub. Each drag must
    // report one or the other, never both.
    for (const auto& [travel, scrubs] : {std::pair{4.0, false}, std::pair{4.01, true}, std::pair{-4.01, true}}) {
        CanvasGesture g;
        int starts = 0, taps = 0;
        g.onScrubStart = [&](double, double) { ++starts; };
        g.onTap = [&](double, double) { ++taps; };
        // The first change only sets the anchor; travel is measured from it by the next one.
        g.dragChanged(s, 100, 50);
        g.dragChanged(s, 100 + travel, 50);
        g.dragEnded(s, 100 + travel, 50);
        EXPECT_EQ(starts, scrubs ? 1 : 0) << travel;
        EXPECT_EQ(taps, scrubs ? 0 : 1) << travel;
    }
}

TEST(CanvasGestureLogic, MissingCallbacksStillAdvanceTheState)
{
    BrushWaveformState s;
    s.width = 320;
    s.height = 200;
    CanvasGesture g;
    g.dragChanged(s, 10, 10);
    g.dragChanged(s, 50, 10);
    EXPECT_TRUE(g.scrubMoved);
    g.dragEnded(s, 50, 10);
    // Ending the drag clears both the anchor and the moved flag, so the next touch starts afresh.
    EXPECT_FALSE(g.scrubAnchorX);
    EXPECT_FALSE(g.scrubMoved);
    // An end without a touch reports nothing.
    int taps = 0;
    g.onTap = [&](double, double) { ++taps; };
    g.dragEnded(s, 50, 10);
    EXPECT_EQ(taps, 0);
}

TEST(CanvasGestureLogic, FractionsClampAndInvertTheCamera)
{
    BrushWaveformState s;
    s.width = 320;
    s.height = 200;
    // Points beyond the timeline or the canvas clamp to 0 or 1 instead of giving fractions outside
    // the range.
    EXPECT_EQ(canvasFractions(s, 0, -5).fx, 0.0);
    EXPECT_EQ(canvasFractions(s, 0, -5).fy, 0.0);
    EXPECT_EQ(canvasFractions(s, 400, 500).fx, 1.0);
    EXPECT_EQ(canvasFractions(s, 400, 500).fy, 1.0);
    s.zoomX = 3;
    s.zoomY = 2;
    s.zoomCenter = 0.3;
    s.zoomCenterY = 0.6;
    // A round trip through the zoomed camera. Fraction 0.31 lies 0.01 from the centre, so it
    // appears at 0.5 + 3 × 0.01 = 0.53 of the timeline's width, well clear of the clamping.
    const CanvasFractions f = canvasFractions(s, s.xForFrac(0.31), s.yForFrac(0.55));
    EXPECT_NEAR(f.fx, 0.31, 1e-12);
    EXPECT_NEAR(f.fy, 0.55, 1e-12);
}

} // namespace
} // namespace sorv
