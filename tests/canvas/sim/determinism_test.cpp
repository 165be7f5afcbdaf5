/*
 * Steps whole scenes through thousands of frames and checks that equal inputs give equal state,
 * and that the state stays finite and inside its bounds. One test samples a scripted run twice and
 * compares the samples, integers exactly and floating values within a tolerance. The other drives
 * a single scene through three vibes and inspects what is left at the end. Both rely on SceneTrace
 * for the stepping and for flattening the state.
 */
#include "scene_trace.h"
#include "sim_test_clock.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sorv::sim::test {
namespace {

using test::kT0;

struct Trace {
    std::vector<std::vector<double>> digests;
    std::vector<std::vector<long long>> counters;
};

// 2400 frames at 24 per second: a sweeping cursor with a seek, every vibe in turn.
Trace run()
{
    // Each run builds its own scene, so the second starts from the same state as the first.
    SceneTrace scene(kT0);
    Trace out;
    const SceneVibe vibes[] = {SceneVibe::meadow, SceneVibe::sorv, SceneVibe::strata};
    for (int frame = 0; frame < 2400; ++frame) {
        const double now = kT0 + frame / 24.0;
        // The sweep wraps about every 476 frames. Frames 651 to 699 of each 700 hold the cursor at
        // 0.9 instead.
        double cursor = std::fmod(frame * 0.0021, 1.0);
        if (frame % 700 > 650)
            cursor = 0.9; // a seek, then resting
        // The vibe changes every 300 frames, so 2400 frames give meadow and sorv 900 each and
        // strata 600. The zoom climbs from 1.5 to about 9.5 and drops back every 480 frames.
        scene.frame(now, cursor, vibes[(frame / 300) % 3], 1.5 + (frame % 480) / 60.0);
        // Samples fall on frames 49, 99 and so on up to 2399, the last one, which makes 48
        // samples.
        if (frame % 50 == 49) {
            out.digests.push_back(scene.digest());
            out.counters.push_back(scene.counters());
        }
    }
    return out;
}

TEST(SimDeterminism, TwoRunsOfATraceAgree)
{
    const Trace a = run();
    const Trace b = run();
    ASSERT_EQ(a.counters, b.counters); // integer state: exactly
    ASSERT_EQ(a.digests.size(), b.digests.size());
    for (std::size_t f = 0; f < a.digests.size(); ++f) {
        ASSERT_EQ(a.digests[f].size(), b.digests[f].size());
        for (std::size_t i = 0; i < a.digests[f].size(); ++i)
            ASSERT_NEAR(a.digests[f][i], b.digests[f][i], 1e-9 * (1 + std::fabs(a.digests[f][i]))) << f << ":" << i;
    }
    // The trace actually exercised the scene.
    const auto& last = a.counters.back();
    // The indices are positions in the list built by SceneTrace::counters(), so reordering that
    // list changes what is tested here. The bounds sit below the 900 or 600 frames that each vibe
    // gets.
    EXPECT_GT(last[1], 700); // meadow seeds stepped
    EXPECT_GT(last[5], 700); // fleet stepped
    EXPECT_GT(last[6], 500); // ink stepped
    EXPECT_GT(last[11], 3); // shots fired
}

TEST(SimDeterminism, StateStaysFiniteAndInBounds)
{
    SceneTrace scene(kT0);
    for (int frame = 0; frame < 2400; ++frame)
        scene.frame(kT0 + frame / 24.0, std::fmod(frame * 0.0037, 1.0),
                    frame < 800        ? SceneVibe::meadow
                        : frame < 1600 ? SceneVibe::sorv
                                       : SceneVibe::strata,
                    3.0);
    for (double v : scene.digest())
        ASSERT_TRUE(std::isfinite(v));
    for (std::size_t i = 0; i < scene.field.px.size(); ++i) {
        ASSERT_GE(scene.field.px[i], 0.0f);
        ASSERT_LE(scene.field.px[i], 1.0f);
    }
    for (const auto& p : scene.trail.puffs) {
        ASSERT_GE(p.x, 0.0f);
        ASSERT_LE(p.y, 1.0f);
    }
}

} // namespace
} // namespace sorv::sim::test
