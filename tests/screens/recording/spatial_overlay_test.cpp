// The closed-form spring and the spatial panel it eases, stepped in virtual time: the panel shows
// while the pad is held, follows the pad and outside changes of pan and distance, and leaves
// nothing scheduled behind when it goes.

#include "../../kit/manual_kit_scheduler.h"
#include "screens/recording/controls/closed_form_spring.h"
#include "screens/recording/controls/spatial_overlay_model.h"
#include "session_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace sorv;
using namespace sorv::test;

namespace {

TEST(ClosedFormSpring, StartsWhereItIsAndSettlesOnTheTarget)
{
    struct Case {
        SpringParameters spring;
        SpringState from;
        double target;
    } cases[] = {
        {{0.18, 0.82}, {0, 0}, 1}, // the spatial panel's
        {{0.26, 0.8}, {1, 0}, -2}, // the menu discs'
        {{0.3, 1.0}, {0, 4}, 1}, // critically damped, already moving
        {{0.3, 1.6}, {2, -1}, 0}, // overdamped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spring.dampingFraction);
        const SpringState at0 = springAt(c.spring, c.from, c.target, 0);
        EXPECT_NEAR(at0.value, c.from.value, 1e-12);
        EXPECT_NEAR(at0.velocity, c.from.velocity, 1e-9);
        const SpringState late =
            springAt(c.spring, c.from, c.target, 5 * c.spring.response * c.spring.dampingFraction + 2);
        EXPECT_NEAR(late.value, c.target, 1e-4);
        EXPECT_NEAR(late.velocity, 0, 1e-3);
        // The velocity is the value's derivative.
        for (double t : {0.01, 0.05, 0.12}) {
            const double h = 1e-6;
            const double slope = (springAt(c.spring, c.from, c.target, t + h).value -
                                  springAt(c.spring, c.from, c.target, t - h).value) /
                (2 * h);
            EXPECT_NEAR(springAt(c.spring, c.from, c.target, t).velocity, slope, 1e-4 * std::max(1.0, std::abs(slope)));
        }
    }
    // Underdamped: it overshoots once a little; damping 0.82 keeps the overshoot under 2 %.
    double peak = 0;
    for (int i = 0; i < 200; ++i)
        peak = std::max(peak, springAt({0.18, 0.82}, {0, 0}, 1, i * 0.005).value);
    EXPECT_GT(peak, 1.0);
    EXPECT_LT(peak, 1.02);
}

struct Overlay : ::testing::Test {
    SessionFixture fx;
    ManualKitScheduler clock;
    std::unique_ptr<SpatialOverlayModel> overlay = std::make_unique<SpatialOverlayModel>();

    void SetUp() override
    {
        overlay->setScheduler(&clock);
        overlay->setSession(fx.session.get());
        overlay->setEngine(fx.h->engine.get());
    }
};

TEST_F(Overlay, ShowsWhileHeldAndEasesToThePad)
{
    EXPECT_FALSE(overlay->shown());
    fx.session->pad().pressChange(true);
    EXPECT_TRUE(overlay->shown());
    // At rest: a full 64-point disc at the centre.
    EXPECT_DOUBLE_EQ(overlay->discDiameter(), 64);
    EXPECT_DOUBLE_EQ(overlay->discPhase(), 1);
    EXPECT_EQ(overlay->discOffset(), QPointF(0, 0));

    // The pad writes pan and distance, then reports what the session holds.
    fx.session->pad().setX(1);
    fx.session->pad().valueChange(1, 0);
    EXPECT_EQ(overlay->value(), QPointF(1, 0));
    EXPECT_TRUE(overlay->animating());
    clock.advance(0.05);
    const double partway = overlay->discOffset().x();
    EXPECT_GT(partway, 0);
    EXPECT_LT(partway, 88.4);
    clock.advance(2);
    EXPECT_FALSE(overlay->animating());
    EXPECT_NEAR(overlay->discOffset().x(), 88.4, 1e-9);
    EXPECT_NEAR(overlay->discDiameter(), 35.2, 1e-9);

    // Outside changes (MIDI on the XY pad) move the panel while it shows.
    fx.session->midi().handleContinuous(SorvMIDIAction::xyY, 1.0f);
    EXPECT_EQ(overlay->value(), QPointF(1, 1));
    clock.advance(2);
    EXPECT_NEAR(overlay->discOffset().y(), -88.4, 1e-9);

    fx.session->pad().pressChange(false);
    EXPECT_FALSE(overlay->shown());
    EXPECT_FALSE(overlay->animating());
    // Hidden, outside changes leave it alone.
    fx.session->midi().handleContinuous(SorvMIDIAction::xyX, 0.0f);
    EXPECT_EQ(overlay->value(), QPointF(1, 1));
}

TEST_F(Overlay, GoingAwayMidAnimationLeavesNothingScheduled)
{
    fx.session->pad().pressChange(true);
    fx.session->pad().valueChange(-0.5, 0.5);
    ASSERT_TRUE(overlay->animating());
    ASSERT_EQ(clock.pending(), 1u);
    overlay.reset();
    EXPECT_EQ(clock.pending(), 0u);
    clock.advance(1);
}

} // namespace
