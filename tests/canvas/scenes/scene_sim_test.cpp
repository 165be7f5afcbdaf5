// The drive, wall and waterfall simulations: bird bounds and pauses, the wall's knock-and-heal
// rules, the waterfall grid and the take analysis on real audio.

#include "canvas/scene_sim/bird_swarm.h"
#include "canvas/scene_sim/block_wall.h"
#include "canvas/scene_sim/waterfall_field.h"
#include "store/model/sorv_tape.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace sorv;
using namespace sorv::sim;

namespace {

constexpr double kStart = 820000000.0;

TEST(BirdSwarm, InactiveTickOnlyMovesTheClock)
{
    BirdSwarm swarm(3, 4, 7);
    const auto before = swarm.flocks;
    swarm.tick(kStart + 1000.0, false, 0.5f);
    EXPECT_EQ(swarm.lastTickAt, kStart + 1000.0);
    EXPECT_EQ(swarm.version, 0u);
    for (std::size_t f = 0; f < before.size(); ++f)
        for (std::size_t j = 0; j < before[f].size(); ++j)
            EXPECT_EQ(swarm.flocks[f][j].x, before[f][j].x);
    // The first active tick after a long pause moves by at most 0.05 s: the wander step is
    // tiny.
    swarm.tick(kStart + 5000.0, true, 0.5f);
    EXPECT_EQ(swarm.version, 1u);
}

TEST(BirdSwarm, BirdsWrapAtTheEdgesAndStayInTheSky)
{
    BirdSwarm swarm(1, 2, 1);
    swarm.flocks[0][0].x = -0.001f;
    swarm.flocks[0][0].timer = 100.0f;
    swarm.flocks[0][1].x = 1.001f;
    swarm.flocks[0][1].timer = 100.0f;
    swarm.flocks[0][1].y = 0.9f;
    // The wander pulls toward the middle with a tiny step; the bounds apply afterwards.
    swarm.flocks[0][0].x = -0.5f;
    swarm.flocks[0][1].x = 1.5f;
    swarm.tick(kStart, true, 0.5f);
    EXPECT_EQ(swarm.flocks[0][0].x, 1.0f);
    EXPECT_EQ(swarm.flocks[0][1].x, 0.0f);
    EXPECT_EQ(swarm.flocks[0][1].y, swarm.skyMaxY);
}

TEST(BirdSwarm, ABirdNearTheCursorCirclesThenPauses)
{
    BirdSwarm swarm(1, 1, 3);
    BirdSwarm::Bird& b = swarm.flocks[0][0];
    b.x = 0.5f;
    b.timer = 0.0f;
    double t = kStart;
    swarm.tick(t, true, 0.5f);
    ASSERT_TRUE(b.inspecting);
    EXPECT_FLOAT_EQ(b.timer, 0.8f * 3.5f);
    // The spell runs out after 2.8 s of 0.05 s steps, then the pause is 0.7 × 5 s.
    for (int i = 0; i < 60 && b.inspecting; ++i)
        swarm.tick(t += 0.05, true, 0.5f);
    EXPECT_FALSE(b.inspecting);
    EXPECT_FLOAT_EQ(b.timer, 3.5f);
    EXPECT_EQ(b.focus, -1);
}

TEST(BirdSwarm, NearestPeerIsStrictlyWithinReachAndKeepsTheLowerIndexOnTies)
{
    BirdSwarm swarm(1, 4, 5);
    auto& f = swarm.flocks[0];
    f[0] = {};
    f[0].x = 0.5f;
    f[0].y = 0.1f;
    f[1] = f[0];
    f[1].x = 0.625f;
    f[2] = f[0];
    f[2].x = 0.375f;
    f[3] = f[0];
    f[3].x = 0.9f;
    EXPECT_EQ(swarm.nearestPeer(0, 0), 1); // 1 and 2 tie: the lower index
    EXPECT_EQ(swarm.nearestPeer(0, 3), -1);
}

// Columns, rows, levels fed, ticks (dt, count) → intact after, debris after.
TEST(BlockWall, KnockAndHealTable)
{
    struct Case {
        const char* name;
        std::vector<float> levels;
        double dt;
        int ticks;
        std::vector<int> intact;
        int debris; // -1: not checked (the brick may have fallen away)
    };
    const std::vector<Case> cases = {
        {"threshold knocks", {0.33f, 0.3299f, 0.0f, 1.0f}, 0.0, 0, {13, 14, 14, 13}, 2},
        {"empty levels change nothing", {}, 0.0, 0, {14, 14, 14, 14}, 0},
        {"one level drives every column", {0.5f}, 0.0, 0, {13, 13, 13, 13}, 4},
        // 0.6 bricks/s: a knocked column regrows its brick after 1/0.6 s of ticks.
        {"regrowth after 1.7 s", {1.0f, 0.0f, 0.0f, 0.0f}, 0.1, 17, {14, 14, 14, 14}, -1},
        {"no regrowth after 1.6 s", {1.0f, 0.0f, 0.0f, 0.0f}, 0.1, 16, {13, 14, 14, 14}, -1},
        {"dt beyond 0.1 s is clamped", {1.0f, 0.0f, 0.0f, 0.0f}, 0.5, 16, {13, 14, 14, 14}, -1},
        {"negative dt does nothing", {1.0f, 0.0f, 0.0f, 0.0f}, -1.0, 40, {13, 14, 14, 14}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BlockWall wall(4, 14);
        wall.hit(c.levels);
        for (int i = 0; i < c.ticks; ++i)
            wall.tick(c.dt);
        EXPECT_EQ(wall.intact, c.intact);
        if (c.debris >= 0) {
            EXPECT_EQ(int(wall.falling.size()), c.debris);
        }
    }
}

TEST(BlockWall, LevelMappingCooldownAndDebrisCap)
{
    // 6 levels over 40 columns: column c reads level Int(c / 39 × 5).
    BlockWall wall(40, 14);
    std::vector<float> levels(6, 0.0f);
    levels[5] = 1.0f;
    wall.hit(levels);
    for (int c = 0; c < 40; ++c)
        EXPECT_EQ(wall.intact[std::size_t(c)], int(double(c) / 39.0 * 5.0) == 5 ? 13 : 14) << c;

    // A column knocked at level 1 is cooling for 0.03 s.
    BlockWall one(1, 14);
    one.hit({1.0f});
    EXPECT_NEAR(one.cooldown[0], 0.03, 1e-9);
    one.hit({1.0f});
    EXPECT_EQ(one.intact[0], 13);
    one.tick(0.03);
    one.hit({1.0f});
    EXPECT_EQ(one.intact[0], 12);

    // A full debris list still lowers the column but adds no piece.
    BlockWall full(2, 14);
    full.falling.resize(320);
    for (auto& d : full.falling)
        d.life = 3.0;
    full.hit({1.0f, 1.0f});
    EXPECT_EQ(full.intact, (std::vector<int>{13, 13}));
    EXPECT_EQ(full.falling.size(), 320u);

    // An empty column is never knocked; reset makes the wall whole and drops the debris.
    BlockWall empty(1, 2);
    empty.intact[0] = 0;
    empty.hit({1.0f});
    EXPECT_EQ(empty.intact[0], 0);
    EXPECT_TRUE(empty.falling.empty());
    wall.reset();
    EXPECT_EQ(wall.intact, std::vector<int>(40, 14));
    EXPECT_TRUE(wall.falling.empty());
}

TEST(BlockWall, DebrisFallsAndLeaves)
{
    BlockWall wall(1, 14);
    wall.knock(0, 1.0);
    ASSERT_EQ(wall.falling.size(), 1u);
    const auto& d = wall.falling[0];
    EXPECT_DOUBLE_EQ(d.x, 0.5);
    EXPECT_DOUBLE_EQ(d.y, 1.0 - 13.5 / 14.0);
    EXPECT_LT(d.vy, 0.0);
    // Gravity of 1.7 band heights/s² brings it below 1.3 band heights well within its 3 s.
    for (int i = 0; i < 40; ++i)
        wall.tick(0.1);
    EXPECT_TRUE(wall.falling.empty());
}

TEST(WaterfallField, FeedAndDecay)
{
    WaterfallField f;
    f.feed({0.5f}, 1.0);
    for (int b = 0; b < 6; ++b)
        EXPECT_EQ(f.active[std::size_t(b * 96 + 95)], 0.5f);
    EXPECT_EQ(f.colPop[95], 1.0f);
    EXPECT_TRUE(f.activeHasContent);
    f.feed({0.02f, 0.01f}, -0.2);
    EXPECT_EQ(f.colPop[0], 0.0f);
    f.feed({0.5f}, 1.0); // equal to the stored level: no change, no new flash
    f.decay(0.05);
    EXPECT_NEAR(f.colPop[95], 0.85f, 1e-6);
    f.decay(1.0);
    EXPECT_NEAR(f.colPop[95], 0.55f, 1e-6);
    f.decay(0.0);
    EXPECT_NEAR(f.colPop[95], 0.55f, 1e-6);
    f.clear();
    EXPECT_FALSE(f.activeHasContent);
    EXPECT_EQ(f.active[95], 0.0f);
}

std::shared_ptr<SorvTape> toneTape(double hz, double seconds, float level)
{
    auto tape = std::make_shared<SorvTape>(48000.0, seconds);
    const std::int64_t n = tape->capacity();
    for (std::int64_t i = 0; i < n; ++i) {
        const float v = level * float(std::sin(2.0 * M_PI * hz * double(i) / 48000.0));
        tape->buffer()[2 * i] = v;
        tape->buffer()[2 * i + 1] = v;
    }
    tape->setWriteEnd(n);
    return tape;
}

TEST(WaterfallAnalyze, SilenceAndEmptyRangesGiveZeros)
{
    const auto silent = toneTape(1000.0, 2.0, 0.0f);
    EXPECT_EQ(WaterfallField::analyze(*silent, 0, silent->writeEnd()), std::vector<float>(576, 0.0f));
    const auto tone = toneTape(1318.0, 2.0, 0.5f);
    EXPECT_EQ(WaterfallField::analyze(*tone, tone->writeEnd(), tone->writeEnd() + 100), std::vector<float>(576, 0.0f));
    EXPECT_EQ(WaterfallField::analyze(*tone, 5000, 4000), std::vector<float>(576, 0.0f));
}

TEST(WaterfallAnalyze, APureToneLightsItsOwnBandOnly)
{
    // Band edges run 40 Hz × 400^(k/6): 1318 Hz sits in the middle of band 3 (800–2171 Hz).
    const auto tape = toneTape(1318.0, 3.0, 0.5f);
    const std::vector<float> row = WaterfallField::analyze(*tape, 0, tape->writeEnd());
    ASSERT_EQ(row.size(), 576u);
    for (int c = 0; c < 96; ++c)
        for (int b = 0; b < 6; ++b) {
            const float v = row[std::size_t(b * 96 + c)];
            if (b == 3)
                EXPECT_GT(v, 0.95f) << "column " << c;
            else
                EXPECT_LT(v, 0.2f) << "band " << b << " column " << c;
        }
    // The copy taken for the worker gives the same row.
    EXPECT_EQ(WaterfallSpectrum::analyze(WaterfallField::snapshot(*tape, 0, tape->writeEnd())), row);
}

} // namespace
