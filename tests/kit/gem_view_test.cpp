// The self-animating gem's pose over time, with a fixed pose and under Reduce Motion.

#include "kit/gem_view_pose.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

using namespace sorv;

namespace {

// Calls gemViewFrame with an optional fixed pose, a reduce-motion flag, a period and a clock time,
// and checks the returned pose, halo and animated flag. With no fixed pose and motion allowed, the
// frame is computed from the time; otherwise it is the same at different times. The function gets
// the time as an argument, so no test has to wait.
constexpr double pi = std::numbers::pi;

TEST(GemView, TurnsAndBobsFromTheClock)
{
    struct Case {
        double t, spin, bob;
    };
    // Spin is the fraction of the 3.2 s period: 0.8 s is a quarter, so pi / 2. It wraps at a full
    // turn (3.2 s gives 0) and keeps the sign of a negative time. Bob has its own 2.2 s cycle,
    // peaking at 0.55 s.
    const Case cases[] = {
        {0, 0, 0},
        {0.8, pi / 2, std::sin(2 * pi * 0.8 / 2.2)},
        {0.55, 2 * pi * 0.55 / 3.2, 1},
        {3.2, 0, std::sin(2 * pi * 3.2 / 2.2)},
        {2.2, 2 * pi * 2.2 / 3.2, 0},
        {-0.8, -pi / 2, std::sin(-2 * pi * 0.8 / 2.2)},
    };
    for (const Case& c : cases) {
        const GemViewFrame f = gemViewFrame(std::nullopt, false, 3.2, c.t);
        EXPECT_NEAR(f.pose.spin, c.spin, 1e-9) << c.t;
        EXPECT_NEAR(f.pose.bob, c.bob, 1e-9) << c.t;
        EXPECT_EQ(f.pose.breath, 1);
        EXPECT_EQ(f.halo, QXDiamond::HaloStyle::soft);
        EXPECT_TRUE(f.animated);
    }
    // Two views with one period turn in step: the pose depends on the clock alone.
    EXPECT_EQ(gemViewFrame(std::nullopt, false, 3.2, 12.3).pose, gemViewFrame(std::nullopt, false, 3.2, 12.3).pose);
}

TEST(GemView, ReduceMotionAndFixedPoses)
{
    const QXDiamond::Pose neutral;
    // Infinity must come back as 0.55, and the finite values 3, 5, 0.1 and 2 as 1, 3, 0.5 and 1.4.
    QXDiamond::Pose wild{std::numeric_limits<double>::infinity(), 3, 5, 0.1, 2};
    struct Case {
        const char* name;
        std::optional<QXDiamond::Pose> pose;
        bool reduceMotion;
        QXDiamond::Pose expected;
        QXDiamond::HaloStyle halo;
    };
    const Case cases[] = {
        {"still under reduce motion", std::nullopt, true, neutral, QXDiamond::HaloStyle::soft},
        {"fixed pose sanitised", wild, false, QXDiamond::Pose{0.55, 1, 3, 0.5, 1.4}, QXDiamond::HaloStyle::radial},
        {"fixed pose under reduce motion is neutral", wild, true, neutral, QXDiamond::HaloStyle::radial},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (double t : {0.0, 1.7, 100.0}) {
            const GemViewFrame f = gemViewFrame(c.pose, c.reduceMotion, 3.2, t);
            EXPECT_EQ(f.pose, c.expected);
            EXPECT_EQ(f.halo, c.halo);
            EXPECT_FALSE(f.animated);
        }
    }
}

TEST(GemView, BadPeriodStandsStill)
{
    // Dividing the time by such a period would give infinity or NaN.
    for (double period : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        const GemViewFrame f = gemViewFrame(std::nullopt, false, period, 5);
        EXPECT_TRUE(std::isfinite(f.pose.spin)) << period;
    }
}

} // namespace
