/*
 * Exercises the ink simulation by feeding it bands of strokes, stepping it and comparing its grids
 * cell by cell or by their sums. Strokes enter through ingest(), which remembers how many it has
 * laid for each band; step() then moves and dries the ink, remap() rescales the paper to a new
 * timeline length, and a pending stir is consumed by applyStir(). The tests follow what each stage
 * may change and what it must leave alone, mainly pigment totals and the version number.
 */
#include "canvas/sim/ink_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace sorv::sim {
namespace {

double total(const std::vector<float>& g)
{
    // The 0.0 start makes the sum run in double, so that rounding over some 20,000 float cells
    // stays well below the tolerances used here.
    return std::accumulate(g.begin(), g.end(), 0.0);
}

InkEngine::Band band(std::vector<float> strokes, double start = 0.2, double end = 0.8, bool live = false)
{
    InkEngine::Band b;
    const auto kept = std::make_shared<const std::vector<float>>(std::move(strokes));
    b.strokes = *kept;
    // The shared pointer goes into the band too, so the stroke vector can outlive this function
    // along with the band.
    b.owner = kept;
    b.red = 0.18f;
    b.green = 0.78f;
    b.blue = 0.72f;
    b.startFrac = start;
    b.endFrac = end;
    b.laneY = 0.5;
    b.live = live;
    return b;
}

TEST(InkEngine, ConstructionAndDryPaper)
{
    InkEngine small(10, 10);
    EXPECT_EQ(small.cols, 16);
    EXPECT_EQ(small.rows, 16);

    InkEngine e(192, 108);
    // An inactive step draws nothing and keeps the version, while an active one draws even blank
    // paper.
    e.step(false);
    EXPECT_EQ(e.version, 0u);
    EXPECT_FALSE(e.hasImage);
    e.step(true);
    EXPECT_EQ(e.version, 1u);
    ASSERT_TRUE(e.hasImage);
    EXPECT_EQ(e.pixels[0], 237);
    EXPECT_EQ(e.pixels[1], 229);
    EXPECT_EQ(e.pixels[2], 214);
    EXPECT_EQ(e.pixels[3], 255);
}

TEST(InkEngine, LaneHeightsAlternateAroundTheMiddle)
{
    // Lanes step by 0.15, first to the smaller side and then to the larger. Lane 5 would come to
    // 0.5 - 0.45 = 0.05 and is held at 0.08; later lanes share the limits 0.08 and 0.92.
    const double expected[] = {0.5, 0.35, 0.65, 0.2, 0.8, 0.08, 0.92, 0.08, 0.92};
    for (int k = 0; k < 9; ++k)
        EXPECT_NEAR(InkEngine::laneY(k), expected[k], 1e-12) << k;
}

TEST(InkEngine, StrokesAreDepositedOnceAndQuietStrokesLeaveNothing)
{
    InkEngine e(192, 108);
    e.ingest({band({0.02f, 0.01f, 0.0f})});
    EXPECT_EQ(total(e.aR), 0.0);
    // The quiet strokes count as deposited although they left no pigment, so they aren't looked at
    // again.
    EXPECT_EQ(e.depositedCounts, std::vector<int>{3});

    InkEngine loud(192, 108), capped(192, 108);
    loud.ingest({band({5.0f}, 0.3)});
    capped.ingest({band({1.0f}, 0.3)});
    EXPECT_EQ(loud.aR, capped.aR);
    // A single stroke lands at the band's start.
    const std::size_t centre = std::size_t(54 * 192 + int(192 * 0.3));
    EXPECT_EQ(*std::max_element(loud.aR.begin(), loud.aR.end()), loud.aR[centre]);
    EXPECT_EQ(loud.hR, loud.aR);
    EXPECT_NEAR(loud.wet[centre], 0.28f, 1e-6);

    const double before = total(loud.aR);
    loud.ingest({band({1.0f}, 0.3)});
    EXPECT_EQ(total(loud.aR), before); // nothing new
    loud.ingest({band({}, 0.3)}); // the band shrank…
    EXPECT_EQ(loud.depositedCounts, std::vector<int>{0});
    loud.ingest({band({1.0f}, 0.3)}); // …so a stroke added later is laid again
    EXPECT_GT(total(loud.aR), before);
}

TEST(InkEngine, RemapIgnoresSmallChangesAndSqueezesOnGrowth)
{
    InkEngine e(192, 108);
    e.remap(100000);
    e.ingest({band(std::vector<float>(40, 0.8f), 0.1, 0.95)});
    const auto before = e.aR;
    const auto version = e.version;
    // Growth of 0.3 % is ignored, so a timeline that lengthens a little at a time doesn't resample
    // the ink each time.
    e.remap(100300);
    EXPECT_EQ(e.aR, before);
    EXPECT_EQ(e.version, version);
    // Doubling the length halves each position, so old column 192 maps to 96 and nothing may
    // remain from column 97 on.
    e.remap(200000);
    EXPECT_EQ(e.version, version + 1);
    EXPECT_EQ(e.mappedTotal, 200000);
    for (int y = 0; y < 108; ++y)
        for (int x = 97; x < 192; ++x)
            ASSERT_EQ(e.aR[std::size_t(y * 192 + x)], 0.0f) << x << "," << y;
    EXPECT_GT(total(e.aR), 0.0);

    // A timeline that grows enormously keeps only what was at its very start.
    InkEngine huge(192, 108);
    huge.remap(1);
    huge.ingest({band(std::vector<float>(40, 0.8f), 0.0, 1.0)});
    huge.remap(1'000'000'000'000'000);
    for (int y = 0; y < 108; ++y)
        for (int x = 1; x < 192; ++x)
            ASSERT_EQ(huge.aR[std::size_t(y * 192 + x)], 0.0f);
}

TEST(InkEngine, FlowConservesPigmentWithoutHoming)
{
    InkEngine e(192, 108);
    // Homing is turned off so that flow alone acts on the totals.
    e.homingRate = 0;
    e.ingest({band(std::vector<float>(30, 0.9f), 0.1, 0.9, true)});
    const double r = total(e.aR), g = total(e.aG), w = total(e.wet);
    for (int i = 0; i < 100; ++i)
        e.step(true);
    EXPECT_NEAR(total(e.aR) / r, 1.0, 1e-4);
    EXPECT_NEAR(total(e.aG) / g, 1.0, 1e-4);
    // Water shrinks by the factor 0.985 a step, to about 22 % after 100 steps.
    EXPECT_NEAR(total(e.wet) / w, std::pow(0.985, 100), 1e-3); // water only dries

    // The cursor's smear and swirl move paint around without making or losing any.
    e.pendingStirX = 0.4;
    e.step(true);
    for (int i = 1; i < 40; ++i) {
        // A move of 0.004 is 0.77 of a column, small enough to count as a drag and not a jump.
        e.pendingStirX = 0.4 + 0.004 * i; // under a column a frame
        e.step(true);
    }
    EXPECT_NEAR(total(e.aR) / r, 1.0, 1e-4);
}

TEST(InkEngine, DryCellsKeepTheirPigment)
{
    InkEngine e(16, 16);
    e.homingRate = 0;
    const std::size_t dry = 8 * 16 + 8;
    // The cells are written directly so that one sits exactly at the flow threshold beside a wet
    // one.
    e.aR[dry] = 1.0f;
    e.wet[dry] = 0.02f; // at the threshold: does not flow
    e.wet[dry + 1] = 1.0f; // a wet neighbour
    e.aR[dry + 1] = 0.5f;
    e.step(true);
    EXPECT_GE(e.aR[dry], 1.0f); // gives nothing, may receive
    EXPECT_GT(e.aR[dry], 1.0f);
}

TEST(InkEngine, FirstStirsAndJumpsOnlyWet)
{
    InkEngine e(192, 108);
    e.ingest({band(std::vector<float>(30, 0.9f), 0.1, 0.9)});
    const auto pigment = e.aR;
    e.pendingStirX = 0.5;
    e.applyStir();
    EXPECT_EQ(e.aR, pigment);
    EXPECT_EQ(e.lastStirX, 0.5);
    EXPECT_FALSE(e.pendingStirX);
    EXPECT_GT(e.agitation[96], 0.5f);
    EXPECT_NEAR(e.agitation[96], 0.55f, 1e-6);

    e.pendingStirX = 0.5 + 11.0 / 192; // 11 columns: a jump
    e.applyStir();
    EXPECT_EQ(e.aR, pigment);

    // The distance is measured from the jump's landing place, 13 - 11 = 2 columns, so a jump that
    // only wets still moves lastStirX.
    e.pendingStirX = 0.5 + 13.0 / 192; // two columns: a drag, which smears
    e.applyStir();
    EXPECT_NE(e.aR, pigment);

    e.pendingStirX.reset();
    // With no stir pending the last position is forgotten, and the next stir counts as a first
    // one.
    e.applyStir();
    EXPECT_FALSE(e.lastStirX);
}

TEST(InkEngine, ResetClearsThePaperAndTheCounts)
{
    InkEngine e(192, 108);
    e.remap(48000);
    e.ingest({band({0.9f})});
    e.pendingStirX = 0.2;
    e.reset();
    EXPECT_EQ(total(e.aR), 0.0);
    EXPECT_EQ(total(e.hB), 0.0);
    EXPECT_TRUE(e.depositedCounts.empty());
    EXPECT_EQ(e.mappedTotal, 0);
    EXPECT_FALSE(e.pendingStirX);
    // The version doesn't go back to 0, so a reader that last saw 0 notices the cleared paper.
    EXPECT_EQ(e.version, 1u);
}

} // namespace
} // namespace sorv::sim
