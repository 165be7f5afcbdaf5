/*
 * Drives a wake field, a row of springy columns that a cursor catches, drags and lets go, with
 * hand-picked cursor positions and clock times. Each tick takes the cursor as a fraction of the
 * width, a hidden flag, optional heights and the time, and the tests then read the per-column
 * arrays. The order of ticks matters, because catching depends on where the cursor was on the tick
 * before.
 */
#include "canvas/sim/wake_field.h"
#include "sim_test_clock.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sorv::sim {
namespace {

using test::kT0;

// Both ends are included, so 0 to 239 covers a field of 240 columns.
std::vector<int> attachedColumns(const WakeField& f, int lo, int hi)
{
    std::vector<int> out;
    for (int i = lo; i <= hi; ++i)
        if (f.attached[std::size_t(i)])
            out.push_back(i);
    return out;
}

TEST(WakeField, ConstructionClampsTheCountAndSpreadsTheStiffness)
{
    EXPECT_EQ(WakeField(0, 0.18f, kT0).bucketCount, 1);
    EXPECT_EQ(WakeField(-3, 0.18f, kT0).bucketCount, 1);
    WakeField f(240, 0.18f, kT0);
    EXPECT_EQ(f.state.size(), 480u);
    // Both start outside the expected range, so the first scale replaces them.
    float lo = 2, hi = 0;
    for (float s : f.stiffnessScale) {
        lo = std::min(lo, s);
        hi = std::max(hi, s);
    }
    EXPECT_GE(lo, 0.82f);
    EXPECT_LE(hi, 1.18f);
    EXPECT_LT(lo, 0.85f); // actually spread, not all 1
    EXPECT_GT(hi, 1.15f);
    // A different start time gives the same scales: the spread depends on the column, not on the
    // clock.
    EXPECT_EQ(WakeField(240, 0.18f, 0).stiffnessScale, f.stiffnessScale);
    EXPECT_EQ(f.heights, std::vector<float>(240, 1.0f));
}

TEST(WakeField, StepIsClampedBetweenAMillisecondAndTheLongestStep)
{
    struct Case {
        double elapsed;
        float dt;
    };
    // A clock that stands still or runs backwards still steps by 1 ms; a long gap and a NaN both
    // take the longest step, 0.05 s.
    const Case cases[] = {{0.0, 0.001f}, {-2.0, 0.001f}, {0.02, 0.02f}, {7.0, 0.05f}, {NAN, 0.05f}};
    for (const Case& c : cases) {
        // With a spread of 0 the stiffness scale is 1, which the expected velocity below relies
        // on.
        WakeField f(4, 0.0f, kT0);
        f.displacement[0] = 1.0f; // a free column away from rest
        f.tick(0, true, nullptr, kT0 + c.elapsed);
        // One step from rest under a stiffness of 64: an elapsed 0.02 s gives -1.28, and 7 s, cut
        // to 0.05 s, gives -3.2. A clock error of 1e-7 s shifts this by about 6.4e-6, inside the
        // tolerance.
        const float expectedV = -(64.0f * 1.0f) * (1.0f - 0.0f) / 1.0f * c.dt;
        EXPECT_NEAR(f.velocity[0], expectedV, 1e-5) << c.elapsed; // dates near 2026 carry ~1e-7 s of rounding
        EXPECT_EQ(f.state[0], f.displacement[0]);
        EXPECT_EQ(f.version, 1u);
    }
}

TEST(WakeField, HeightsAreClampedAndAWrongLengthIsIgnored)
{
    WakeField f(4, 0.18f, kT0);
    // NaN must become 0 rather than pass through.
    std::vector<float> h{0.5f, NAN, 3.0f, -1.0f};
    f.tick(0, true, &h, kT0);
    EXPECT_EQ(f.heights, (std::vector<float>{0.5f, 0.0f, 1.0f, 0.0f}));
    std::vector<float> wrong{0.1f, 0.1f};
    f.tick(0, true, &wrong, kT0);
    EXPECT_EQ(f.heights, (std::vector<float>{0.5f, 0.0f, 1.0f, 0.0f}));
}

TEST(WakeField, JumpsReleaseEverythingAndCatchingResumesAtTheNewPlace)
{
    WakeField f(240, 0.18f, kT0);
    double t = kT0;
    f.tick(0.1, false, nullptr, t += 1.0 / 60); // column 24
    EXPECT_EQ(attachedColumns(f, 0, 239), (std::vector<int>{23, 24, 25}));
    // The jump tick only lets go; the columns at the new place are caught by the next tick, once
    // the cursor has stayed there.
    f.tick(0.5, false, nullptr, t += 1.0 / 60); // 96 columns: a jump
    EXPECT_TRUE(attachedColumns(f, 0, 239).empty());
    f.tick(0.5, false, nullptr, t += 1.0 / 60);
    EXPECT_EQ(attachedColumns(f, 0, 239), (std::vector<int>{119, 120, 121}));

    // After a hidden tick there is no previous column: only the cursor's own reach catches.
    f.tick(0.5, true, nullptr, t += 1.0 / 60);
    EXPECT_FALSE(f.lastCursorCol.has_value());
    f.tick(0.6, false, nullptr, t += 1.0 / 60); // column 144
    EXPECT_EQ(attachedColumns(f, 125, 239), (std::vector<int>{143, 144, 145}));
}

TEST(WakeField, ARestingCursorHoldsItsColumnsAtTheirOffsets)
{
    WakeField f(240, 0.18f, kT0);
    double t = kT0;
    // Ten seconds of frames, enough for the springs to settle. Each held column is then displaced
    // onto the cursor's column: 119 + 1 and 121 - 1 are both 120.
    for (int i = 0; i < 600; ++i)
        f.tick(0.5, false, nullptr, t += 1.0 / 60);
    EXPECT_NEAR(f.displacement[119], 1.0f, 1e-3);
    EXPECT_NEAR(f.displacement[120], 0.0f, 1e-3);
    EXPECT_NEAR(f.displacement[121], -1.0f, 1e-3);
    EXPECT_EQ(attachedColumns(f, 0, 239), (std::vector<int>{119, 120, 121}));
    EXPECT_EQ(f.energy[0], 0.0f);
}

TEST(WakeField, AMovingCursorDragsColumnsUntilTheirStretchLimit)
{
    for (float height : {1.0f, 0.0f}) {
        WakeField f(240, 0.18f, kT0);
        std::vector<float> heights(240, height);
        const float limit = 10.0f * (1.0f - 0.88f + 0.88f * height); // 10 or 1.2 columns
        double t = kT0;
        float maxStretch = 0;
        bool sawRelease = false;
        for (int frame = 0; frame < 240; ++frame) {
            // Read before the tick, because the tick that releases the column also moves it on.
            // The cursor starts at column 48 and comes to column 60 after about 25 frames.
            const bool wasAttached = f.attached[60];
            const float before = f.displacement[60];
            f.tick(0.2 + frame * 0.002, false, &heights, t += 1.0 / 60); // 0.48 columns a frame
            if (wasAttached && !f.attached[60]) {
                sawRelease = true;
                EXPECT_GT(std::fabs(before), limit) << height;
            }
            if (f.attached[60])
                maxStretch = std::max(maxStretch, std::fabs(f.displacement[60]));
        }
        EXPECT_TRUE(sawRelease) << height;
        // The column of slack is needed because a stretch is seen past the limit before the
        // release, and the cursor moves 0.48 columns a frame.
        EXPECT_LT(maxStretch, limit + 1.0f) << height;
        for (float e : f.energy)
            EXPECT_LE(e, 1.5f);
    }
}

} // namespace
} // namespace sorv::sim
