// The camera's gesture handlers: pinch limits, compounding and the calm anchor, the two-finger
// pan and the pointer scroll, non-finite input, and what the canvas is handed.

#include "canvas/frame_tick/zoom_pan_camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace sorv {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(ZoomPanCamera, PinchKeepsTheZoomTargetsWithinTheirLimits)
{
    struct Case {
        bool calm;
        double scaleX, scaleY;
        double zoomX, zoomY;
    };
    const Case cases[] = {
        {false, 100.0, 100.0, 64.0, 1.0}, {false, 0.01, 0.01, 1.0, 1.0}, {false, 3.0, 3.0, 3.0, 1.0},
        {true, 100.0, 100.0, 64.0, 8.0},  {true, 3.0, 1.0, 3.0, 1.0},    {true, 0.2, 0.2, 1.0, 1.0},
    };
    for (const Case& c : cases) {
        ZoomPanCamera cam;
        // Outside calm only the plain scale counts, and the vertical zoom never moves.
        cam.pinchZoom(c.scaleX, c.scaleX, c.scaleY, 0.5, c.calm);
        EXPECT_DOUBLE_EQ(cam.zoomXTarget, c.zoomX);
        EXPECT_DOUBLE_EQ(cam.zoomYTarget, c.zoomY);
        EXPECT_TRUE(cam.zoomInteracting);
        EXPECT_TRUE(cam.userZoomed);
    }
}

TEST(ZoomPanCamera, SuccessivePinchesCompoundFromTheTargetsTheLastOneLeft)
{
    ZoomPanCamera cam;
    cam.pinchZoom(4.0, 4.0, 4.0, 0.5, false);
    cam.pinchEnd();
    EXPECT_FALSE(cam.zoomInteracting);
    // The auto-zoom moved the target in between; the next pinch starts from the pinch's own.
    cam.zoomXTarget = 9.0;
    cam.pinchZoom(2.0, 2.0, 2.0, 0.5, false);
    EXPECT_DOUBLE_EQ(cam.zoomXTarget, 8.0);
}

TEST(ZoomPanCamera, CalmPinchHoldsTheContentUnderTheFingers)
{
    ZoomPanCamera cam;
    cam.zoomY = 2.0;
    cam.zoomYAtPinchStart = 2.0;
    cam.panY = 0.5;
    const double anchorY = 0.75;
    cam.pinchZoom(2.0, 1.0, 2.0, anchorY, true);
    ASSERT_TRUE(cam.zoomAnchorContentY);
    const double content = 0.5 + 0.25 / 2.0;
    EXPECT_DOUBLE_EQ(*cam.zoomAnchorContentY, content);
    EXPECT_DOUBLE_EQ(cam.zoomYTarget, 4.0);
    // The pan jumps so that the anchored height sits at the fingers at the new zoom.
    EXPECT_DOUBLE_EQ(cam.panY, content - 0.25 / 4.0);
    EXPECT_DOUBLE_EQ(cam.panYTarget, cam.panY);
    // The anchor holds for the rest of the pinch, and is let go at its end.
    cam.pinchZoom(4.0, 1.0, 4.0, anchorY, true);
    EXPECT_DOUBLE_EQ(*cam.zoomAnchorContentY, content);
    EXPECT_DOUBLE_EQ(cam.panY, content - 0.25 / 8.0);
    cam.pinchEnd();
    EXPECT_FALSE(cam.zoomAnchorContentY);
    EXPECT_DOUBLE_EQ(cam.zoomYAtPinchStart, 8.0);
}

TEST(ZoomPanCamera, NonFiniteGestureValuesNeverReachATarget)
{
    ZoomPanCamera cam;
    cam.zoomXTarget = 2.0;
    cam.zoomXAtPinchStart = 2.0;
    for (double bad : {nan, inf, -inf}) {
        cam.pinchZoom(bad, 1.0, 1.0, 0.5, false);
        cam.pinchZoom(2.0, bad, 2.0, 0.5, true);
        cam.pinchZoom(2.0, 2.0, bad, 0.5, true);
        cam.panVertical(bad, true);
        cam.scroll(bad, 0.0, false);
        cam.scroll(0.0, bad, false);
    }
    EXPECT_DOUBLE_EQ(cam.zoomXTarget, 2.0);
    EXPECT_DOUBLE_EQ(cam.zoomYTarget, 1.0);
    EXPECT_DOUBLE_EQ(cam.panYTarget, 0.5);
    EXPECT_FALSE(cam.camXUser);
    EXPECT_FALSE(cam.zoomInteracting);
    // A non-finite anchor alone is taken as the middle.
    cam.pinchZoom(2.0, 2.0, 2.0, nan, true);
    EXPECT_TRUE(std::isfinite(cam.panY));
    EXPECT_DOUBLE_EQ(cam.panY, 0.5);
}

TEST(ZoomPanCamera, TwoFingerPanMovesOneContentHeightPer350PointsOverTheZoom)
{
    struct Case {
        bool calm;
        double zoomX, zoomY;
        double dy;
        double pan;
    };
    const Case cases[] = {
        {true, 1.0, 1.0, 35.0, 0.4},   {true, 1.0, 2.0, 70.0, 0.4},     {true, 1.0, 1.0, 350.0, 0.0},
        {false, 2.0, 8.0, 70.0, 0.4},  {false, 2.0, 1.0, -700.0, 0.75}, // clamped to 1 − h
        {false, 1.0, 1.0, 100.0, 0.5}, // the whole height shows: nowhere to pan
    };
    for (const Case& c : cases) {
        ZoomPanCamera cam;
        cam.zoomX = c.zoomX;
        cam.zoomY = c.zoomY;
        cam.panVertical(c.dy / 2, c.calm);
        cam.panYTarget = 0.3; // the pan runs from where it began, not from the target
        cam.panVertical(c.dy, c.calm);
        EXPECT_DOUBLE_EQ(cam.panYTarget, c.pan) << c.dy;
        cam.panEnd();
        EXPECT_FALSE(cam.panActive);
    }
}

TEST(ZoomPanCamera, ScrollPinsTheCameraWithinHalfAWindowOfTheEnds)
{
    ZoomPanCamera cam;
    cam.zoomX = 4.0;
    cam.camX = 0.5;
    cam.scroll(0.4, 0.0, false);
    EXPECT_DOUBLE_EQ(*cam.camXUser, 0.4);
    EXPECT_DOUBLE_EQ(cam.camX, 0.4);
    cam.scroll(4.0, 0.0, false);
    EXPECT_DOUBLE_EQ(*cam.camXUser, 0.125);
    cam.scrollEnd();
    // A new scroll starts at the pinned centre.
    cam.camX = 0.9;
    cam.scroll(-0.8, 35.0, false);
    EXPECT_DOUBLE_EQ(*cam.camXUser, 0.325);
    EXPECT_DOUBLE_EQ(cam.panY, 0.5 - 35.0 / (350.0 * 4.0));
    EXPECT_DOUBLE_EQ(cam.panYTarget, cam.panY);
}

TEST(ZoomPanCamera, PanClampFollowsTheVibeAndTheHorizontalZoom)
{
    struct Case {
        bool calm;
        double zoomX;
        double y, clamped;
    };
    for (const Case& c :
         {Case{true, 4, 0.05, 0.05}, Case{true, 1, -0.2, 0}, Case{true, 1, 1.3, 1}, Case{false, 4, 0.05, 0.125},
          Case{false, 4, 0.95, 0.875}, Case{false, 0.5, 0.2, 0.5}, Case{false, 1, 0.3, 0.5}}) {
        ZoomPanCamera cam;
        cam.zoomX = c.zoomX;
        EXPECT_DOUBLE_EQ(cam.clampPanY(c.y, c.calm), c.clamped) << c.calm << " " << c.zoomX << " " << c.y;
    }
}

TEST(ZoomPanCamera, CanvasIsHandedAClampedCentreAndTheVibesVerticalZoom)
{
    ZoomPanCamera cam;
    cam.zoomY = 3.0;
    for (double camX : {0.0, 0.3, 1.0}) {
        cam.camX = camX;
        cam.zoomX = 1.0;
        EXPECT_DOUBLE_EQ(cam.canvasCentreX(), 0.5);
        cam.zoomX = 4.0;
        EXPECT_GE(cam.canvasCentreX(), 0.125);
        EXPECT_LE(cam.canvasCentreX(), 0.875);
    }
    EXPECT_DOUBLE_EQ(cam.canvasZoomY(true), 3.0);
    EXPECT_DOUBLE_EQ(cam.canvasZoomY(false), 4.0);
    EXPECT_DOUBLE_EQ(cam.windowWidth(), 0.25);
}

} // namespace
} // namespace sorv
