// The moon picker in numbers and under the finger: steps and wrap, the crescent, the open menu's
// fan, card and tether, and the hold-drag-release gesture with its haptics and its published menu.

#include "kit/blur_rings.h"
#include "kit/haptics/haptics.h"
#include "screens/recording/controls/moon_geometry.h"
#include "screens/recording/controls/moon_picker_model.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <vector>

using namespace sorv;

namespace {

TEST(MoonSteps, DragTravelBecomesOptions)
{
    struct Case {
        int start;
        double dy;
        int count;
        int hover;
    } cases[] = {
        {1, 21.9, 4, 1}, // short of half a step
        {1, 22.0, 4, 2}, // half a step rounds away from zero
        {1, -22.0, 4, 0},      {3, -66.0, 4, 1}, // one and a half steps up: two options
        {0, 44.0 * 10, 4, 3}, // past the last stays on the last
        {2, -44.0 * 10, 4, 0}, // past the first stays on the first
        {0, 0.0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dy);
        EXPECT_EQ(moonHoverIndex(c.start, c.dy, 44, c.count), c.hover);
    }
}

TEST(MoonSteps, TapStepsAndWraps)
{
    struct Case {
        int current, count, next;
    } cases[] = {{0, 4, 1}, {2, 4, 3}, {3, 4, 0}, {0, 1, 0}, {9, 4, 0}, {-3, 2, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(moonTapIndex(c.current, c.count), c.next) << c.current << " of " << c.count;
}

TEST(MoonDisc, CrescentAndRim)
{
    struct Case {
        double phase, diameter, clamped, lit, rim;
    } cases[] = {
        {0.5, 26, 0.5, 13, 1}, // 0.03 × 26 = 0.78 lies below the 1-point minimum
        {0.0, 26, 0.0, 0, 1}, // only the rim
        {1.0, 92, 1.0, 92, 2.76}, {-0.4, 40, 0.0, 0, 1.2}, {1.7, 40, 1.0, 40, 1.2},
    };
    for (const Case& c : cases) {
        const MoonDiscShape s = moonDiscShape(c.phase, c.diameter);
        EXPECT_DOUBLE_EQ(s.phase, c.clamped);
        EXPECT_DOUBLE_EQ(s.litWidth, c.lit);
        EXPECT_DOUBLE_EQ(s.cutOffset, c.lit);
        EXPECT_NEAR(s.rimWidth, c.rim, 1e-12);
    }
}

TEST(MoonMenuLayout, DiscsFanFromMinusToPlusSixty)
{
    struct Case {
        int count;
        std::vector<double> angles;
    } cases[] = {
        {2, {-60, 60}},
        {4, {-60, -20, 20, 60}},
        {7, {-60, -40, -20, 0, 20, 40, 60}},
        {1, {-60}}, // a single option counts as two, so it never divides by zero
    };
    for (const Case& c : cases)
        for (int i = 0; i < c.count; ++i)
            EXPECT_NEAR(moonMenuDiscAngle(i, c.count), c.angles[std::size_t(i)], 1e-9) << i << " of " << c.count;
    EXPECT_EQ(moonMenuDiscDiameter(true), 92);
    EXPECT_EQ(moonMenuDiscDiameter(false), 18);
    EXPECT_EQ(moonMenuDiscOpacity(false), 0.32);
}

TEST(MoonMenuLayout, CardAndTether)
{
    const QPointF card = moonMenuCardCentre(QSizeF(400, 800));
    EXPECT_EQ(card, QPointF(200, 360));
    // No trigger centre, no tether.
    EXPECT_FALSE(moonTetherStart(std::nullopt, QPointF(10, 20)));
    // The trigger in window space moves into the host's space.
    const auto start = moonTetherStart(QPointF(110, 770), QPointF(10, 20));
    ASSERT_TRUE(start);
    EXPECT_EQ(*start, QPointF(100, 750));
    // With the trigger below the card the control point lies 60 above the card's centre.
    EXPECT_EQ(takeDropControlPoint(*start, card), QPointF(150, 300));
    EXPECT_EQ(takeDropControlPoint(QPointF(0, 10), QPointF(50, 400)), QPointF(25, -50));
}

// The tether's glow, drawn as stacked strokes, is the 10 px band at 0.55 blurred by 9 px: nearly
// half covered on its centre line, fading through its edge to nothing 14 px out.
TEST(MoonMenuLayout, TetherGlowIsTheBlurredBand)
{
    const QVariantList rings = MoonMenuState::tetherGlow();
    ASSERT_EQ(rings.size(), 14);
    // A point between k - 1 and k px from the centre line lies under rings k... .
    const auto stacked = [&](int k) {
        double uncovered = 1;
        for (int i = k; i <= rings.size(); ++i)
            uncovered *= 1 - rings[i - 1].toDouble();
        return 1 - uncovered;
    };
    for (int k = 1; k <= 14; ++k)
        EXPECT_NEAR(stacked(k), 0.55 * blurredBandCoverage(k - 0.5, 10, 9), 1e-9) << k;
    EXPECT_GT(stacked(1), 0.35);
    EXPECT_NEAR(stacked(5), 0.55 * 0.5, 0.05); // the band's edge
    EXPECT_LT(stacked(14), 0.02);
}

TEST(SpatialOverlayLayout, DiscFollowsThePad)
{
    struct Case {
        double x, y;
        double diameter, phase, angleDeg;
        QPointF offset;
    } cases[] = {
        {0, 0, 64, 1, 0, {0, 0}},
        {1, 0, 35.2, 0.3, 0, {88.4, 0}},
        {0, 1, 35.2, 0.3, -90, {0, -88.4}},
        {1, 1, 35.2, 0.3, -45, {88.4, -88.4}}, // the corner keeps the rim's size but travels further
        // atan2(−0, −0.5) is −180°, the same turn as +180°.
        {-0.5, 0, 49.6, 0.65, -180, {-0.5 * (120 - 24.8 - 14), 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        const SpatialDisc d = spatialDisc(c.x, c.y);
        EXPECT_NEAR(d.diameter, c.diameter, 1e-9);
        EXPECT_NEAR(d.phase, c.phase, 1e-9);
        EXPECT_NEAR(d.angle * 180 / M_PI, c.angleDeg, 1e-9);
        EXPECT_NEAR(d.offset.x(), c.offset.x(), 1e-9);
        EXPECT_NEAR(d.offset.y(), c.offset.y(), 1e-9);
        // The disc stays inside the 240-point panel.
        EXPECT_LE(std::abs(d.offset.x()) + d.diameter / 2, 120);
        EXPECT_LE(std::abs(d.offset.y()) + d.diameter / 2, 120);
    }
}

std::vector<MoonOption> fourOptions()
{
    return {{"A", 0.1}, {"B", 0.4}, {"C", 0.7}, {"D", 1.0}};
}

struct Picker : ::testing::Test {
    Haptics haptics;
    MoonMenuState menu;
    MoonPickerModel picker;
    QSignalSpy commits{&picker, &MoonPickerModel::committed};

    void SetUp() override
    {
        picker.setHaptics(&haptics);
        picker.setMenu(&menu);
        picker.setOptionList(fourOptions());
        picker.setAccent(Qt::red);
        picker.setFrame(QRectF(100, 600, 44, 44));
    }
    // A touch through the given translations, then the lift.
    void touch(std::initializer_list<QPointF> path)
    {
        for (QPointF p : path)
            picker.dragChanged(p);
        picker.dragEnded();
    }
};

TEST_F(Picker, TouchOpensTheMenuAndLiftCloses)
{
    picker.setCurrentIndex(1);
    picker.dragChanged(QPointF(0, 0));
    ASSERT_TRUE(menu.active());
    const MoonPresentation& p = *menu.presentation();
    EXPECT_EQ(p.options, fourOptions());
    EXPECT_EQ(p.accent, QColor(Qt::red));
    EXPECT_EQ(p.hoverIndex, 1);
    EXPECT_FALSE(p.header);
    ASSERT_TRUE(p.triggerCenter);
    EXPECT_EQ(*p.triggerCenter, QPointF(122, 622));
    EXPECT_EQ(haptics.softImpactCount(), 1);

    picker.dragChanged(QPointF(0, 44));
    EXPECT_EQ(menu.hoverIndex(), 2);
    EXPECT_EQ(menu.shownLabel(), "C");
    picker.dragEnded();
    EXPECT_FALSE(menu.active());
    ASSERT_EQ(commits.size(), 1);
    EXPECT_EQ(commits[0][0].toInt(), 2);
    EXPECT_EQ(haptics.softImpactCount(), 2);
    EXPECT_EQ(haptics.selectionCount(), 1);
}

TEST_F(Picker, TapsStepAndWrap)
{
    struct Case {
        std::vector<MoonOption> options;
        int current;
        std::vector<int> commits;
    } cases[] = {
        {fourOptions(), 3, {0}}, // the last of four wraps to the first
        {fourOptions(), 1, {2}},
        {{{"only", 1}}, 0, {}}, // a single option commits nothing
        {fourOptions(), 9, {0}}, // beyond the list starts from the last
    };
    for (const Case& c : cases) {
        commits.clear();
        picker.setOptionList(c.options);
        picker.setCurrentIndex(c.current);
        // A touch held still (within 6 points) is a tap.
        touch({QPointF(0, 0), QPointF(5, -6)});
        std::vector<int> got;
        for (const auto& args : commits)
            got.push_back(args[0].toInt());
        EXPECT_EQ(got, c.commits) << "current " << c.current;
        EXPECT_FALSE(menu.active());
    }
}

TEST_F(Picker, DragAwayAndBackCommitsNothing)
{
    picker.setCurrentIndex(1);
    touch({QPointF(0, 0), QPointF(0, 30), QPointF(0, 50), QPointF(2, 10)});
    EXPECT_TRUE(commits.isEmpty());
    // One impact on touch-down, none on release; a tick for every change of highlight.
    EXPECT_EQ(haptics.softImpactCount(), 1);
    EXPECT_EQ(haptics.selectionCount(), 2);
}

TEST_F(Picker, PublishedMenuDetails)
{
    // Before the frame is known the trigger centre is empty.
    picker.setFrame(QRectF());
    picker.setHeader("SYSTEM");
    picker.setCurrentIndex(7);
    EXPECT_EQ(picker.selectedIndex(), 3);
    EXPECT_DOUBLE_EQ(picker.phase(), 1.0);
    picker.dragChanged(QPointF(0, 0));
    EXPECT_FALSE(menu.hasTriggerCenter());
    EXPECT_EQ(menu.header(), "SYSTEM");
    EXPECT_EQ(menu.hoverIndex(), 3);
    picker.dragEnded();
    // A second lift without a touch commits nothing more.
    picker.dragEnded();
    EXPECT_EQ(commits.size(), 1);
}

TEST(MoonMenuStateShown, HoverIsClampedForTheCard)
{
    MoonMenuState menu;
    struct Case {
        int hover, shown;
    } cases[] = {{-2, 0}, {0, 0}, {3, 3}, {9, 3}};
    for (const Case& c : cases) {
        MoonPresentation p;
        p.options = fourOptions();
        p.hoverIndex = c.hover;
        p.header = QString();
        menu.open(p);
        EXPECT_EQ(menu.shownIndex(), c.shown);
        EXPECT_EQ(menu.discDiameter(c.shown), 92);
        EXPECT_EQ(menu.discDiameter((c.shown + 1) % 4), 18);
        // An empty header is no header.
        EXPECT_TRUE(menu.header().isEmpty());
    }
}

} // namespace
