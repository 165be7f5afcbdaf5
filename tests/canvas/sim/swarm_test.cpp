/*
 * Builds small bee and gnat swarms and reads their public arrays directly. Some tests look at what
 * a constructor leaves behind, others run a tick from kT0 or make one direct change and compare
 * the fields it touched. Exact values pin the tuning constants, while ranges cover what varies
 * from swarm to swarm, so retuning a simulation means updating the numbers here.
 */
#include "canvas/sim/bee_swarm.h"
#include "canvas/sim/flow_noise.h"
#include "canvas/sim/gnat_swarm.h"
#include "canvas/sim/wake_field.h"
#include "sim_test_clock.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sorv::sim {
namespace {

using test::kT0;

TEST(BeeSwarm, StartPositionsAndPersonalities)
{
    BeeSwarm s(5);
    EXPECT_EQ(s.bees[0].x, 0.5f);
    EXPECT_EQ(s.bees[0].y, 0.45f);
    EXPECT_EQ(s.bees[0].timer, 0.0f);
    EXPECT_EQ(s.bees[2].timer, 1.0f);
    const auto& a = s.bees[0].p;
    const auto& b = s.bees[4].p;
    EXPECT_EQ(a.approach, b.approach); // the same preset…
    EXPECT_NE(a.orbit, b.orbit); // …told apart by the hash factors
    EXPECT_NE(a.speed, b.speed);
    EXPECT_NE(a.wobbleAmp, b.wobbleAmp);
    // A count of zero is raised to one, so there is always a bee 0 to read.
    EXPECT_EQ(BeeSwarm(0).count, 1);
}

TEST(BeeSwarm, ReachShrinksWithZoom)
{
    BeeSwarm s(3);
    // The half-width 0.5 / 8 = 0.0625 is small enough that no cap applies: 0.0625 times 0.7, 0.55,
    // 0.6 and 0.45 gives the four values. At 0.5 the same factors would give 0.35, 0.275, 0.3 and
    // 0.225, all above the caps expected below.
    const auto r = s.reach(0.5 / 8); // zoomX 8
    EXPECT_FLOAT_EQ(r.ax, 0.04375f);
    EXPECT_FLOAT_EQ(r.ay, 0.034375f);
    EXPECT_FLOAT_EQ(r.rx, 0.0375f);
    EXPECT_FLOAT_EQ(r.ry, 0.028125f);
    const auto wide = s.reach(0.5); // zoomX 1: the caps hold
    EXPECT_FLOAT_EQ(wide.ax, 0.3f);
    EXPECT_FLOAT_EQ(wide.ay, 0.22f);
    EXPECT_FLOAT_EQ(wide.rx, 0.055f);
    EXPECT_FLOAT_EQ(wide.ry, 0.035f);
}

TEST(BeeSwarm, CursorWithinReachStartsAnInspection)
{
    // The two offsets bracket the edge of the reach: 0.08 from the bee still counts, 0.09 no
    // longer does.
    for (const auto& [offset, inspects] : {std::pair{0.08, true}, std::pair{0.09, false}}) {
        BeeSwarm s(1);
        s.tick(kT0, 0.5 + offset, true, 0.5, 0.5, 0.5);
        EXPECT_EQ(s.bees[0].inspecting, inspects) << offset;
        if (inspects) {
            EXPECT_EQ(s.bees[0].x, 0.5f); // starts without moving
            EXPECT_FLOAT_EQ(s.bees[0].timer, 0.8f * 0.7f * 4.0f);
            // Without a cursor it stops at once and wanders.
            s.tick(kT0 + 0.02, std::nullopt, true, 0.5, 0.5, 0.5);
            EXPECT_FALSE(s.bees[0].inspecting);
            EXPECT_FLOAT_EQ(s.bees[0].timer, 0.7f * 6.0f);
        }
    }
}

TEST(BeeSwarm, NudgesAndRespawnsMoveBeesDirectly)
{
    BeeSwarm s(3);
    const auto before = s.bees;
    // Two nudges for three bees: the bee without an entry stays put. Bee 1 is pushed a whole unit
    // each way and must end exactly on the edges 1 and 0.
    s.applyNudges({{0, 0}, {1.0f, -1.0f}});
    EXPECT_EQ(s.bees[0].x, before[0].x);
    EXPECT_EQ(s.bees[1].x, 1.0f);
    EXPECT_EQ(s.bees[1].y, 0.0f);
    EXPECT_EQ(s.bees[2].x, before[2].x);
    EXPECT_EQ(s.version, 0u);

    // Set by hand so that the respawn has an inspection and a focus to clear. Unlike the nudge
    // above, its position may lie outside the canvas: -0.12 is kept as given.
    s.bees[2].inspecting = true;
    s.bees[2].focus = 1;
    s.respawn(2, -0.12f, 0.4f);
    EXPECT_EQ(s.bees[2].x, -0.12f);
    EXPECT_FALSE(s.bees[2].inspecting);
    EXPECT_EQ(s.bees[2].focus, -1);
    EXPECT_EQ(s.bees[2].timer, 3.0f);
}

TEST(BeeSwarm, NearestNeighbourWithinPeerRadius)
{
    BeeSwarm s(4);
    // These x values are exact in binary, so both neighbours are exactly 0.125 away and the tie is
    // real, not decided by rounding.
    s.bees[0].x = 0.5f, s.bees[0].y = 0.5f;
    s.bees[1].x = 0.625f, s.bees[1].y = 0.5f;
    s.bees[2].x = 0.375f, s.bees[2].y = 0.5f; // tie with bee 1: the lower index wins
    s.bees[3].x = 0.9f, s.bees[3].y = 0.9f;
    EXPECT_EQ(s.nearestNeighbour(0), 1);
    EXPECT_EQ(s.nearestNeighbour(3), -1);
}

TEST(GnatSwarm, HomesSpreadEvenlyAndGnatsAreCountedOnce)
{
    GnatSwarm g(9);
    int total = 0;
    for (int k = 0; k < 9; ++k) {
        const auto& s = g.swarms[std::size_t(k)];
        EXPECT_NEAR(s.homeX, (k + 0.5f) / 9.0f, 0.0077f) << k;
        EXPECT_GE(s.count, 4);
        EXPECT_LE(s.count, 12);
        EXPECT_GE(s.homeY, 0.28f);
        EXPECT_LE(s.homeY, 0.74f);
        // Each start is the sum of the counts before it, so the swarms' slices of the gnats array
        // neither overlap nor leave gaps.
        EXPECT_EQ(g.gnatStart[std::size_t(k)], total);
        total += s.count;
    }
    EXPECT_EQ(int(g.gnats.size()), total);

    // Without a wake field and with the flag false, the tick must leave its clock untouched.
    g.tick(kT0, nullptr, false);
    EXPECT_EQ(g.lastTickAt, 0.0);
    WakeField wake(240, 0.18f, kT0);
    g.tick(kT0, &wake, true);
    EXPECT_EQ(g.version, 1u);
    const auto& s0 = g.swarms[0];
    for (int j = 0; j < s0.count; ++j) {
        const Vec2f p = g.gnats[std::size_t(j)];
        // The bound works out at 0.825 of the radius, measured from the swarm's current centre,
        // not its home.
        EXPECT_LE(std::hypot(p.x - s0.cx, p.y - s0.cy), s0.radius * 0.55f * 1.5f);
    }
}

} // namespace
} // namespace sorv::sim
