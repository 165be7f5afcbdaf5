/*
 * Follows a small fleet through its whole cycle: ships leave puffs as they travel, turn towards a
 * target, fire, dodge, explode when hit and come back at an edge. Each test passes the ships'
 * positions into tick() and then reads the rings of puffs, shots and debris along with the
 * per-ship state. The trail doesn't move the ships itself; it reports dodge offsets and respawn
 * events for its caller. Tests of a single effect hold the ships' fire and place shots by hand, so
 * no other shot gets in the way.
 */
#include "canvas/sim/ship_puff_trail.h"
#include "sim_test_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace sorv::sim {
namespace {

using test::kT0;

constexpr double kFrame = 1.0 / 60;

int alive(const std::vector<ShipPuffTrail::Projectile>& shots)
{
    int n = 0;
    for (const auto& s : shots)
        n += s.alive;
    return n;
}

// Ships that hold their fire, with one shot placed by hand.
ShipPuffTrail holdFire(int ships)
{
    ShipPuffTrail t(60, ships, 14, 24);
    // Fire times a million seconds ahead keep the ships silent, and lastTickAt = kT0 makes a first
    // tick at kT0 + kFrame exactly one frame long.
    for (auto& s : t.ships)
        s.nextFireT = kT0 + 1e6;
    t.lastTickAt = kT0;
    return t;
}

TEST(ShipPuffTrail, ConstructionClampsTheRings)
{
    ShipPuffTrail t(1, 0, 1, 1);
    // The rings have lower limits of 4 puffs, 1 ship, 4 shots and 8 debris pieces, whatever sizes
    // are asked for.
    EXPECT_EQ(t.puffs.size(), 4u);
    EXPECT_EQ(t.ships.size(), 1u);
    EXPECT_EQ(t.projectiles.size(), 4u);
    EXPECT_EQ(t.debris.size(), 8u);
    ShipPuffTrail fleet(60, 3, 14, 24);
    EXPECT_FLOAT_EQ(float(fleet.ships[2].nextFireT), 2.4f);
    EXPECT_EQ(fleet.puffs[0].sizeScale, 1.0f);
}

TEST(ShipPuffTrail, InactiveTicksOnlyMoveTheClock)
{
    ShipPuffTrail t(60, 3, 14, 24);
    const std::vector<Vec2f> pos{{0.2f, 0.2f}, {0.5f, 0.5f}, {0.8f, 0.3f}};
    t.tick(kT0, nullptr, pos, false);
    // The clock follows even while inactive, so the next active tick steps 0.02 s and not the
    // whole pause.
    EXPECT_EQ(t.lastTickAt, kT0);
    EXPECT_EQ(t.version, 0u);
    EXPECT_EQ(alive(t.projectiles), 0);

    // The first active tick fires every ship of the fleet.
    t.tick(kT0 + 0.02, nullptr, pos, true);
    EXPECT_EQ(t.version, 1u);
    EXPECT_EQ(alive(t.projectiles), 3);
    for (int s = 0; s < 3; ++s) {
        EXPECT_EQ(t.projectiles[std::size_t(s)].shooter, s);
        // A ship mustn't aim at itself, and its next shot is due at least 1.6 s later.
        EXPECT_NE(t.ships[std::size_t(s)].targetIndex, s);
        EXPECT_GE(t.ships[std::size_t(s)].nextFireT, kT0 + 0.02 + 1.6 - 1e-3);
    }
}

// The only ship has nobody else to aim at, so its target stays at its own index and it holds its
// heading and fire for two seconds of movement.
TEST(ShipPuffTrail, ALoneShipNeitherTurnsNorFires)
{
    ShipPuffTrail t(60, 1, 14, 24);
    double now = kT0;
    for (int i = 0; i < 120; ++i)
        t.tick(now += kFrame, nullptr, {{0.3f + 0.001f * float(i), 0.4f}}, true);
    EXPECT_EQ(alive(t.projectiles), 0);
    EXPECT_EQ(t.ships[0].heading, 0.0f);
    EXPECT_EQ(t.ships[0].targetIndex, 0);
}

TEST(ShipPuffTrail, PuffsAreEmittedPerDistanceTravelled)
{
    ShipPuffTrail t = holdFire(2);
    t.ships[0].prevX = 0.45f;
    t.ships[0].prevY = 0.5f;
    t.ships[1].prevX = 0.9f;
    t.ships[1].prevY = 0.9f;
    const std::vector<Vec2f> pos{{0.5f, 0.5f}, {0.9f, 0.9f}};
    t.tick(kT0 + kFrame, nullptr, pos, true);
    EXPECT_EQ(t.head, 1);
    // The ship moved 0.05, and one puff uses up 0.018 of it, leaving 0.032. A tick emits at most
    // one puff, so the rest is carried: the next tick emits again and leaves 0.014, which is too
    // short for a third.
    EXPECT_NEAR(t.ships[0].distSinceEmit, 0.032f, 1e-6);
    const auto& p = t.puffs[0];
    EXPECT_TRUE(p.alive);
    EXPECT_EQ(p.spawnAge, 0.0f);
    EXPECT_GE(p.sizeScale, 0.55f);
    EXPECT_LE(p.sizeScale, 1.85f);
    t.tick(kT0 + 2 * kFrame, nullptr, pos, true); // still carrying 0.032
    EXPECT_EQ(t.head, 2);
    EXPECT_NEAR(t.ships[0].distSinceEmit, 0.014f, 1e-6);
    t.tick(kT0 + 3 * kFrame, nullptr, pos, true);
    EXPECT_EQ(t.head, 2);
}

TEST(ShipPuffTrail, ThePuffRingWrapsOntoItsOldestSlot)
{
    ShipPuffTrail t = holdFire(2);
    double now = kT0;
    float x = 0.1f;
    t.ships[0].prevX = x;
    t.ships[0].prevY = 0.5f;
    t.ships[1].prevX = 0.9f;
    t.ships[1].prevY = 0.9f;
    for (int i = 0; i < 61; ++i) { // 0.02 a tick: one puff each
        x += 0.02f;
        t.tick(now += kFrame, nullptr, {{x, 0.5f}, {0.9f, 0.9f}}, true);
    }
    // head is the next slot to write. After 61 puffs in 60 slots it stands at 1, which makes slot
    // 1 the oldest, written 59 ticks or 0.98 s ago.
    EXPECT_EQ(t.head, 61 % 60);
    EXPECT_TRUE(std::all_of(t.puffs.begin(), t.puffs.end(), [](const auto& p) { return p.alive; }));
    EXPECT_EQ(t.puffs[0].spawnAge, 0.0f); // slot 0 was just rewritten by the 61st puff
    EXPECT_GT(t.puffs[1].spawnAge, 0.9f);
}

// The plain difference is -3 - 3 = -6, which wraps to +0.283. One tick covers 22 % of that, so the
// heading becomes about 3.062 and not a value below 3.
TEST(ShipPuffTrail, HeadingTurnsTheShortWayRound)
{
    ShipPuffTrail t = holdFire(2);
    t.ships[0].heading = 3.0f;
    t.ships[0].targetIndex = 1;
    // The target lies at an angle of -3.0: the short way is +0.283 rad, across pi.
    const float a = -3.0f;
    t.tick(kT0 + kFrame, nullptr, {{0.5f, 0.5f}, {0.5f + 0.2f * std::cos(a), 0.5f + 0.2f * std::sin(a)}}, true);
    EXPECT_NEAR(t.ships[0].heading, 3.0f + (2 * 3.1415927f - 6.0f) * 0.22f, 1e-4);
}

TEST(ShipPuffTrail, AHitExplodesTheShipAndItRespawnsAtAnEdge)
{
    ShipPuffTrail t = holdFire(3);
    const std::vector<Vec2f> pos{{0.1f, 0.1f}, {0.5f, 0.5f}, {0.9f, 0.2f}};
    // The shot moves 0.18 / 60 = 0.003 in the tick, from 0.497 to 0.5, right onto ship 1.
    t.projectiles[0] = {0.497f, 0.5f, 0.18f, 0.0f, 3.5f, true, 0};
    double now = kT0 + kFrame;
    t.tick(now, nullptr, pos, true);
    EXPECT_FALSE(t.projectiles[0].alive);
    EXPECT_EQ(t.ships[1].lifecycle, ShipPuffTrail::Lifecycle::exploding);
    int pieces = 0;
    for (const auto& d : t.debris) {
        if (!d.alive)
            continue;
        ++pieces;
        EXPECT_NEAR(d.life, 1.0f - kFrame / 1.4, 1e-5); // pieces already step in the tick that makes them
        // A cosine within 0.25 of 1 keeps each piece within about 41 degrees of the shot's
        // direction.
        EXPECT_NEAR(std::cos(d.angle), 1.0f, 0.25f); // flying on in the shot's direction
    }
    EXPECT_EQ(pieces, 5);

    // A second shot through the exploding ship passes.
    t.projectiles[1] = {0.497f, 0.5f, 0.18f, 0.0f, 3.5f, true, 2};
    t.tick(now += kFrame, nullptr, pos, true);
    EXPECT_TRUE(t.projectiles[1].alive);

    // Starts at 1 because the tick for the second shot already ran after the hit. The respawn is
    // due after 0.9 s, about 54 frames, and the limit of 200 ends the loop if it never comes.
    int frames = 1;
    while (t.respawnEvents.empty() && frames < 200) {
        t.tick(now += kFrame, nullptr, pos, true);
        ++frames;
    }
    EXPECT_NEAR(frames * kFrame, 0.9, 2 * kFrame);
    ASSERT_EQ(t.respawnEvents.size(), 1u);
    const auto e = t.respawnEvents.front();
    EXPECT_EQ(e.index, 1);
    // A ship returns from just outside the view, 0.12 past one edge, and its other coordinate
    // stays between 0.15 and 0.85, clear of the corners.
    const bool sideEdge = (e.x == -0.12f || e.x == 1.12f) && e.y >= 0.15f && e.y <= 0.85f;
    const bool topEdge = (e.y == -0.12f || e.y == 1.12f) && e.x >= 0.15f && e.x <= 0.85f;
    EXPECT_TRUE(sideEdge || topEdge) << e.x << "," << e.y;
    EXPECT_EQ(t.ships[1].lifecycle, ShipPuffTrail::Lifecycle::alive);
    EXPECT_EQ(t.respawnSeq, 1);

    // Wreck pieces fade out over 1.4 s.
    for (int i = 0; i < 90; ++i)
        t.tick(now += kFrame, nullptr, pos, true);
    for (const auto& d : t.debris)
        EXPECT_FALSE(d.alive);
}

TEST(ShipPuffTrail, ShotsSpareTheirShooterAndExtraPositions)
{
    ShipPuffTrail t = holdFire(2);
    // Ship 0 sits in its own shot's path; a third position (no ship) in another's.
    const std::vector<Vec2f> pos{{0.3f, 0.3f}, {0.9f, 0.9f}, {0.6f, 0.6f}};
    // Both shots travel 0.003 and end exactly on a position, so only the rule about who may be hit
    // decides the outcome. The first lands on its own shooter and flies on.
    t.projectiles[0] = {0.297f, 0.3f, 0.18f, 0.0f, 3.5f, true, 0};
    t.projectiles[1] = {0.597f, 0.6f, 0.18f, 0.0f, 3.5f, true, 1};
    t.tick(kT0 + kFrame, nullptr, pos, true);
    EXPECT_TRUE(t.projectiles[0].alive);
    // An extra position uses up the shot, but it has no ship state behind it, so there is nothing
    // to explode and no debris.
    EXPECT_FALSE(t.projectiles[1].alive); // hit the extra position…
    EXPECT_EQ(t.ships[0].lifecycle, ShipPuffTrail::Lifecycle::alive);
    EXPECT_EQ(t.ships[1].lifecycle, ShipPuffTrail::Lifecycle::alive); // …and nothing exploded
    for (const auto& d : t.debris)
        EXPECT_FALSE(d.alive);

    // With no positions at all, shots fly on and expire.
    ShipPuffTrail empty = holdFire(2);
    // The shot has 0.04 s to live: 0.01 s is left after the first tick of 0.03 s, and the second
    // tick ends it.
    empty.projectiles[0] = {0.5f, 0.5f, 0.0f, 0.0f, 0.04f, true, 0};
    empty.tick(kT0 + 0.03, nullptr, {}, true);
    EXPECT_TRUE(empty.projectiles[0].alive);
    empty.tick(kT0 + 0.06, nullptr, {}, true);
    EXPECT_FALSE(empty.projectiles[0].alive);
}

TEST(ShipPuffTrail, ShipsDodgeSidewaysFromIncomingShots)
{
    ShipPuffTrail t = holdFire(2);
    const std::vector<Vec2f> pos{{0.1f, 0.5f}, {0.5f, 0.52f}};
    // It flies along y = 0.5 and would pass 0.02 from ship 1, which is 0.1 ahead of it.
    t.projectiles[0] = {0.4f, 0.5f, 0.18f, 0.0f, 3.5f, true, 0}; // passes just below ship 1
    t.tick(kT0 + kFrame, nullptr, pos, true);
    EXPECT_EQ(t.dodgeOffsets[0], (Vec2f{0, 0}));
    // The shot moves along x, so stepping sideways means a change in y alone.
    EXPECT_EQ(t.dodgeOffsets[1].x, 0.0f);
    EXPECT_GT(t.dodgeOffsets[1].y, 0.0f); // away from the line of the shot
}

} // namespace
} // namespace sorv::sim
