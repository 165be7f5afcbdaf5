/*
 * Checks the tilt kept by the motion manager. It stays level without a sensor, and each gravity
 * reading moves it a tenth of the way toward a target of x and y + 1, so (0, -1, 0) rests at (0,
 * 0). A reading that leaves the tilt where it was sends no signal.
 */
#include "platform/motion/motion_manager.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <cmath>

namespace sorv {
namespace {

TEST(MotionManager, WithoutASensorTheTiltStaysLevel)
{
    if (MotionManager::motionAvailable())
        GTEST_SKIP() << "this machine has an accelerometer";
    MotionManager m;
    QSignalSpy spy(&m, &MotionManager::tiltChanged);
    m.start();
    EXPECT_FALSE(m.running());
    EXPECT_EQ(m.tilt(), QPointF(0, 0));
    m.stop();
    EXPECT_EQ(spy.count(), 0);
}

TEST(MotionManager, UpdatesLowPassTowardTheGravityTarget)
{
    MotionManager m;
    QSignalSpy spy(&m, &MotionManager::tiltChanged);
    m.applyGravity(0.3, -1, 0);
    EXPECT_DOUBLE_EQ(m.tilt().x(), 0.03);
    EXPECT_DOUBLE_EQ(m.tilt().y(), 0.0);
    EXPECT_EQ(spy.count(), 1);

    MotionManager flat;
    for (int i = 0; i < 60; ++i)
        flat.applyGravity(0, 0, -1); // lying flat: target (0, 1)
    EXPECT_EQ(flat.tilt().x(), 0.0);
    EXPECT_NEAR(flat.tilt().y(), 1 - std::pow(0.9, 60), 1e-12);

    MotionManager odd;
    // A NaN let into the filter would stay there, since each update builds on the previous tilt.
    odd.applyGravity(5, NAN, 0); // clamped and not-a-number both give 1
    EXPECT_DOUBLE_EQ(odd.tilt().x(), 0.1);
    EXPECT_DOUBLE_EQ(odd.tilt().y(), 0.1);

    MotionManager level;
    QSignalSpy levelSpy(&level, &MotionManager::tiltChanged);
    level.applyGravity(0, -1, 0); // already at the target: nothing to announce
    EXPECT_EQ(levelSpy.count(), 0);
}

} // namespace
} // namespace sorv
