/*
 * Pins the gem, its cursor and the starfield to fixed numbers, then checks behaviour that numbers
 * alone can't show by painting into transparent images and reading alpha back. The gem cases work
 * on pure geometry, pose and spin. The cursor cases build on them: a canvas state and a feel
 * carried from frame to frame go through the layout, the step function and the overlay painter.
 * Times are passed in as plain seconds, so no case waits on a clock.
 */
#include "canvas/painters/cursor_feel.h"
#include "canvas/painters/qx_diamond.h"
#include "canvas/painters/scene_painters.h"
#include "canvas/painters/starfield.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace sorv {
namespace {

using namespace QXDiamond;

TEST(KitGem, Constants)
{
    EXPECT_DOUBLE_EQ(extents().up, 0.9760766266986571);
    EXPECT_DOUBLE_EQ(extents().down, 1.1331090355479274);
    EXPECT_NEAR(centreOffset(), 0.026302928482252772, 1e-15);
    EXPECT_NEAR(lightDirection().x, -0.4205423821643979, 1e-15);
    EXPECT_NEAR(gemReferenceSide(), 45.28875279663928, 1e-12);
}

TEST(KitGem, RectanglesTable)
{
    const QRectF a = gemRect(0, 0, 32, 0);
    EXPECT_NEAR(a.x(), -22.64437639831964, 1e-12);
    EXPECT_NEAR(a.y(), -21.118278056381712, 1e-12);
    EXPECT_NEAR(a.width(), 45.28875279663928, 1e-12);
    // Unsnapped, the corner would be 100.3 - 22.644 = 77.656 and 50.2 - 21.118 = 29.082. The whole
    // values show that a scale of 2 snaps the rectangle, while the scale of 0 above leaves it
    // exact.
    const QRectF b = gemRect(100.3, 50.2, 32, 2);
    EXPECT_DOUBLE_EQ(b.x(), 78.0);
    EXPECT_DOUBLE_EQ(b.y(), 29.0);
    // A gem of no size and a centre that isn't finite both give a null rectangle, so callers have
    // one case to test for.
    EXPECT_TRUE(gemRect(0, 0, 0, 1).isNull());
    EXPECT_TRUE(gemRect(std::numeric_limits<double>::infinity(), 0, 32, 1).isNull());
    EXPECT_TRUE(haloBounds(a).contains(a.center()));
}

TEST(KitGem, PoseSanitisingTable)
{
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    // A field that is NaN or infinite falls back to its neutral value, so inf in the third field
    // gives 1 and not the limit of 3. Finite values are clamped to the ends seen in rows two and
    // four, except the first field, where -7 passes through unchanged.
    const struct {
        Pose in, out;
    } cases[] = {
        {{nan, 0, 1, 1, 1}, {0.55, 0, 1, 1, 1}},
        {{0.1, 3, 5, 2, 2}, {0.1, 1, 3, 1.35, 1.4}},
        {{0.1, nan, inf, nan, -inf}, {0.1, 0, 1, 1, 1}},
        {{-7, -2, -1, 0.1, 0.2}, {-7, -1, 0, 0.5, 0.5}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.in.sanitized(), c.out);
}

TEST(KitGem, SpinAccumulates)
{
    Spin s;
    s.advance(0.05, 1, 3.2);
    EXPECT_NEAR(s.phase, 0.05 * 2 * M_PI / 3.2, 1e-12);
    // A zero time step, a NaN rate and a zero period must each leave the phase alone; one bad
    // frame would otherwise stay in the running sum for good.
    s.advance(0, 1, 3.2);
    s.advance(0.1, std::nan(""), 3.2);
    s.advance(0.1, 1, 0);
    EXPECT_NEAR(s.phase, 0.05 * 2 * M_PI / 3.2, 1e-12);
    Spin n;
    for (int i = 0; i < 7; ++i)
        n.advance(5, -3, 1); // long steps count as 0.1 s
    // Each step turns 0.1 × -3 = -0.3 of a turn, so seven make -2.1 turns. The phase must wrap to
    // less than one turn and keep its sign.
    EXPECT_LT(n.phase, 0);
    EXPECT_GT(n.phase, -2 * M_PI);
}

TEST(KitGem, NeutralPoseShowsSixFacesInDepthOrder)
{
    const auto faces = visibleFaces(Pose{});
    // Pairs of model index and shade level, in the order the faces are returned. A change to the
    // sorting or to the light shows up here.
    const std::pair<int, int> expected[] = {{0, 0}, {6, 2}, {3, 0}, {5, 0}, {2, 1}, {4, 2}};
    ASSERT_EQ(faces.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        // No expected level is negative, so a call that left the level unset would fail.
        int level = -1;
        double fraction = 0;
        faceShade(faces[i], level, fraction);
        EXPECT_EQ(faces[i].modelIndex, expected[i].first) << i;
        EXPECT_EQ(level, expected[i].second) << i;
    }
}

TEST(JuiceSpring, ClosedFormSteps)
{
    // The damping ratios 1, 0.8 and 2 cover the critical, underdamped and overdamped solutions. In
    // the first row the offset of 1 decays to (1 + 0.5)·e^-0.5 = 0.9098 after 0.1 s, which puts x
    // at 2 - 0.9098 = 1.0902.
    const struct {
        QXJuice::Spring from;
        double target, omega, zeta, dt, x, v;
    } cases[] = {
        {{1, 0}, 2, 5, 1.0, 0.1, 1.0902040104310498, 1.5163266492815834},
        {{0, 0}, 1, 26, 0.8, 0.1, 0.8320873304122629, 5.413327022763627},
        {{0, 0}, 1, 10, 2, 0.1, 0.1777365760981906, 2.139091302602794},
    };
    for (const auto& c : cases) {
        QXJuice::Spring s = c.from;
        s.step(c.target, c.dt, c.omega, c.zeta);
        EXPECT_NEAR(s.x, c.x, 1e-12);
        EXPECT_NEAR(s.v, c.v, 1e-12);
    }
    QXJuice::Spring s{0.3, 0.1};
    // A zero step, a zero frequency and a NaN target are ignored, leaving position and velocity
    // exactly as they were.
    s.step(1, 0, 5, 1);
    s.step(1, 0.1, 0, 1);
    s.step(std::nan(""), 0.1, 5, 1);
    EXPECT_EQ(s, (QXJuice::Spring{0.3, 0.1}));
    // A spring whose own state is NaN can't be integrated, so it restarts at rest on the target.
    QXJuice::Spring broken{std::nan(""), 0};
    broken.step(2, 0.1, 5, 1);
    EXPECT_EQ(broken, (QXJuice::Spring{2, 0}));
}

BrushWaveformState cursorCanvas()
{
    BrushWaveformState s;
    s.width = 400;
    s.height = 300;
    s.displayScale = 0; // unsnapped, so the geometry is exact
    return s;
}

// Turns a canvas x into the timeline fraction that lands there under the current zoom, so a case
// can place the playhead a chosen distance outside the edge.
double fractionForX(const BrushWaveformState& s, double x)
{
    return s.zoomCenter + ((x - s.edgePad) / s.timelineWidth() - 0.5) / s.zoomX;
}

TEST(GemCursor, PinningVisibilityAndKeepIn)
{
    BrushWaveformState s = cursorCanvas();
    const CursorFeel feel;
    s.cameraFollows = true;
    // With the camera following, a playhead left of the canvas keeps its gem just inside the edge,
    // and the line is hidden.
    CursorGemLayout l = cursorGemLayout(s, feel, fractionForX(s, -10), 0);
    EXPECT_TRUE(l.pinned);
    EXPECT_NEAR(l.rect.center().x(), 13.137385749499328, 1e-9);
    EXPECT_FALSE(l.lineVisible);

    s.cameraFollows = false;
    // Without following, the two vanish in turn: 3 points outside the edge the line is gone but
    // the gem still shows, and at 15 the gem has gone too.
    l = cursorGemLayout(s, feel, fractionForX(s, -3), 0);
    EXPECT_FALSE(l.lineVisible);
    EXPECT_TRUE(l.gemVisible);
    l = cursorGemLayout(s, feel, fractionForX(s, -15), 0);
    EXPECT_FALSE(l.gemVisible);

    s.paintCursorY = 0.0;
    l = cursorGemLayout(s, feel, 0.5, 0);
    // The smallest distance kept between the gem's centre and the top edge. A cursor at height 0
    // is pushed down to it, which puts the rectangle's top at 23.264 - 21.118 = 2.146.
    const double r = 23.26443763983196;
    const QRectF expected = gemRect(200, r, 32, 0);
    EXPECT_NEAR(l.rect.y(), expected.y(), 1e-9);
}

TEST(GemCursor, FeelFollowsTheTakeAndReduceMotion)
{
    BrushWaveformState s = cursorCanvas();
    CursorFeel feel;
    stepCursorFeel(feel, s, 10.0, 1.0); // first frame: nothing moves
    EXPECT_EQ(feel.breath, (QXJuice::Spring{1, 0}));
    s.liveLayer = WaveformLayer{};
    // Two seconds of 60 Hz frames let the springs settle within the tolerances. The second loop
    // carries on at frame 121, so time keeps moving forward.
    for (int i = 1; i <= 120; ++i)
        stepCursorFeel(feel, s, 10.0 + i / 60.0, 1.0);
    EXPECT_NEAR(feel.breath.x, 1.35, 1e-3);
    EXPECT_NEAR(feel.halo.x, 1.0, 1e-3);
    EXPECT_NEAR(feel.rate.x, 2.0, 1e-2);
    s.reduceMotion = true;
    // Taken before the reduced-motion frames and compared exactly: the springs may ease back to
    // rest, but the spin must not advance at all.
    const double phase = feel.spin.phase;
    for (int i = 121; i <= 240; ++i)
        stepCursorFeel(feel, s, 10.0 + i / 60.0, 1.0);
    EXPECT_NEAR(feel.breath.x, 1.0, 1e-3);
    EXPECT_NEAR(feel.halo.x, 0.0, 1e-3);
    EXPECT_EQ(feel.spin.phase, phase);
}

// Pixels the gem covers when drawn `elapsed` seconds into its arrival, without the line.
int gemCoverage(double elapsed)
{
    const QRectF rect = gemRect(60, 60, 32, 1);
    CursorGemLayout layout;
    layout.rect = rect;
    layout.gemVisible = true;
    QImage img(120, 120, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixels are read.
        QPainter p(&img);
        drawGemCursor(p, layout, Rgba::rgb(0.7, 0.3, 0.9), Pose{}, 120, elapsed, 1);
    }
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += qAlpha(img.pixel(x, y)) > 0 ? 1 : 0;
    return n;
}

TEST(GemCursor, RevealCoversNothingThenHalfThenAll)
{
    // An infinite elapsed time stands for a finished arrival and gives the reference count.
    const int whole = gemCoverage(std::numeric_limits<double>::infinity());
    // A blank reference would make the ratio below meaningless, so the case stops here.
    ASSERT_GT(whole, 500);
    EXPECT_EQ(gemCoverage(0.0), 0);
    EXPECT_EQ(gemCoverage(0.02), 0);
    const double half = double(gemCoverage(0.18)) / whole;
    EXPECT_GT(half, 0.3);
    EXPECT_LT(half, 0.7);
    EXPECT_EQ(gemCoverage(0.36), whole);
    EXPECT_LT(gemCoverage(0.1), gemCoverage(0.25));
}

TEST(GemCursor, FirstOverlayFrameArmsTheArrivalAndDrawsOnlyTheLine)
{
    BrushWaveformState s = cursorCanvas();
    s.displayScale = 1;
    CursorFeel feel;
    // 464 is the 400 point canvas plus 32 on either side, hence the 32 added to the line's x
    // below.
    QImage img(464, 300, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    const CursorGemLayout l = paintOverlay(p, s, 50.0, feel, Rgba::rgb(1, 1, 1), 0, 0.5, 0);
    p.end();
    EXPECT_FALSE(feel.arrival.armed);
    // The arrival starts at this frame's own time, so no time has elapsed yet and the gem covers
    // nothing.
    EXPECT_EQ(feel.arrival.start, 50.0);
    EXPECT_TRUE(l.lineVisible);
    // Only the line: the gap around the gem stays clear.
    const int lineX = int(std::floor(l.lineX + 32));
    EXPECT_GT(qAlpha(img.pixel(lineX, 2)), 0);
    EXPECT_EQ(qAlpha(img.pixel(lineX, int(l.centreY))), 0);
}

TEST(Starfield, SeededValues)
{
    const Starfield f(0xC0FFEE);
    ASSERT_EQ(f.layers.size(), 3u);
    EXPECT_EQ(f.layers[0].stars.size(), 90u);
    EXPECT_EQ(f.layers[2].stars.size(), 28u);
    const auto& a = f.layers[0].stars[0];
    // The expected values are rounded to four decimals, hence the tolerance. Changing the seed's
    // use or the order of the random draws moves them.
    EXPECT_NEAR(a.x, 0.6383, 1e-4);
    EXPECT_NEAR(a.y, 0.2474, 1e-4);
    EXPECT_NEAR(a.bright, 0.4826, 1e-4);
    EXPECT_NEAR(a.size, 0.5937, 1e-4);
    EXPECT_NEAR(f.layers[2].stars[0].x, 0.4998, 1e-4);
    EXPECT_NEAR(f.layers[2].stars[0].y, 0.2907, 1e-4);
}

TEST(Starfield, TinyCanvasDrawsNoSky)
{
    const Starfield f(0xC0FFEE);
    BrushWaveformState s;
    // The state holds only a pointer, so the starfield must outlive the paint calls.
    s.starfield = &f;
    s.width = 1;
    s.height = 100;
    QImage img(10, 100, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QImage blank = img;
    QPainter p(&img);
    paintStarfield(p, s);
    paintShips(p, s);
    p.end();
    EXPECT_EQ(img, blank);
}

} // namespace
} // namespace sorv
