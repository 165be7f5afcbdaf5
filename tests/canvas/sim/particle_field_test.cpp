/*
 * Checks the drifting seeds one force at a time. A field with its other forces set to zero is
 * given hand-placed seeds and ticked once, so each expected number can be worked out from the step
 * length. The tests set lastTickAt to choose that step; without it, the first tick takes the
 * longest step, 0.05 s. The wall helper and the push from a wake are covered along with the field.
 */
#include "canvas/sim/particle_field.h"
#include "canvas/sim/soft_walls.h"
#include "canvas/sim/wake_field.h"
#include "sim_test_clock.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sorv::sim {
namespace {

using test::kT0;

// A field whose only force is the one under test.
ParticleField quietField(int n)
{
    ParticleField f(n);
    f.convectSpeed = 0;
    f.drag = 0;
    f.edgeStrength = 0;
    f.separation = 0;
    return f;
}

TEST(ParticleField, SeedsStartAtTheirHashedPlaces)
{
    ParticleField f(260);
    EXPECT_EQ(f.px[0], 0.0f);
    EXPECT_EQ(f.py[0], 0.0f);
    EXPECT_EQ(f.z[0], 0.0f);
    EXPECT_EQ(f.sizeSeed[0], 0.0f);
    // The start place is the fractional part of a scaled sine, so seed 0 lands exactly on 0 and
    // each run gets the same layout.
    const double v = std::sin(12.9898) * 43758.5453;
    EXPECT_EQ(f.px[1], float(v - std::floor(v)));
    for (int i = 0; i < 260; ++i) {
        ASSERT_GE(f.z[std::size_t(i)], 0.0f);
        ASSERT_LE(f.z[std::size_t(i)], 1.0f);
        ASSERT_EQ(f.traction[std::size_t(i)], 1.0f);
    }
    // A count of zero is raised to one.
    EXPECT_EQ(ParticleField(0).count, 1);
}

TEST(ParticleField, InactiveTicksLeaveEverythingAlone)
{
    ParticleField f(20);
    const auto px = f.px;
    f.tick(kT0, nullptr, false);
    EXPECT_EQ(f.lastTickAt, 0.0);
    EXPECT_EQ(f.version, 0u);
    EXPECT_EQ(f.px, px);

    ParticleField g = quietField(1);
    g.px[0] = 0.5f;
    g.vx[0] = 1.0f;
    g.tick(kT0, nullptr, true); // first active tick after a pause: the longest step
    // 0.5 + 1.0 * 0.05 = 0.55: the time since the last tick is capped, so a long pause can't fling
    // the seed.
    EXPECT_FLOAT_EQ(g.px[0], 0.55f);
    EXPECT_EQ(g.version, 1u);
}

TEST(ParticleField, SeparationConservesMomentum)
{
    ParticleField f = quietField(3);
    f.separation = 0.4f;
    f.px = {0.50f, 0.52f, 0.53f};
    f.py = {0.50f, 0.51f, 0.49f};
    f.z = {0.3f, 0.35f, 0.9f}; // the third is in another depth band
    f.vx = {0.01f, -0.02f, 0.0f};
    f.vy = {0.0f, 0.0f, 0.0f};
    const float before = f.vx[0] + f.vx[1];
    f.lastTickAt = kT0;
    f.tick(kT0 + 0.02, nullptr, true);
    // The two pushes are equal and opposite, so the sum stays at -0.01 while each velocity
    // changes.
    EXPECT_FLOAT_EQ(f.vx[0] + f.vx[1], before);
    EXPECT_FLOAT_EQ(f.vy[0] + f.vy[1], 0.0f);
    EXPECT_LT(f.vx[0], 0.01f); // pushed apart
    EXPECT_GT(f.vx[1], -0.02f);
    EXPECT_EQ(f.vx[2], 0.0f);
}

TEST(ParticleField, WallsBounceAndTractionRecovers)
{
    float p = 1.001f, v = 0.2f;
    hardWall(p, v);
    EXPECT_EQ(p, 1.0f);
    // A bounce reverses the speed and keeps 30 % of it.
    EXPECT_FLOAT_EQ(v, -0.06f);
    p = -0.1f;
    v = 0.1f; // already heading inside: kept
    hardWall(p, v);
    EXPECT_EQ(p, 0.0f);
    EXPECT_EQ(v, 0.1f);

    ParticleField f = quietField(1);
    f.px[0] = 0.99f;
    f.vx[0] = 0.5f;
    f.traction[0] = 0.5f;
    WakeField wake(240, 0.18f, kT0); // all at rest: no push
    f.lastTickAt = kT0;
    f.tick(kT0 + 0.05, &wake, true);
    // 0.99 + 0.5 * 0.05 = 1.015 is past the wall, so the seed is put back on 1 and its speed
    // becomes -0.5 * 0.3.
    EXPECT_EQ(f.px[0], 1.0f);
    EXPECT_NEAR(f.vx[0], -0.15f, 1e-6);
    EXPECT_NEAR(f.traction[0], 0.52f, 1e-6);

    // A displaced wake column pushes the seed and uses up its traction.
    ParticleField g = quietField(1);
    g.px[0] = 0.5f;
    g.z[0] = 0.0f;
    // Each column has two values in state, so 2 * 120 is the first of column 120, which lies at
    // 120 / 240 = 0.5, under the seed. The displacement 2.4 / 240 is 0.01.
    wake.state[2 * 120] = 2.4f; // 0.01 of the timeline
    g.lastTickAt = kT0;
    g.tick(kT0 + 0.05, &wake, true);
    EXPECT_NEAR(g.vx[0], 0.25f * 0.01f * 10.0f * 1.0f * 0.05f, 1e-8);
    EXPECT_NEAR(g.traction[0], 1.0f - 1.2f * 0.05f, 1e-6);
}

} // namespace
} // namespace sorv::sim
