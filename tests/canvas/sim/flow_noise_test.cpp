/*
 * Pins the flow noise to known numbers: the one-dimensional wave first, then the two-component
 * field built on it. The field is checked by picking different positions and times that must give
 * the same value.
 */
#include "canvas/sim/flow_noise.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sorv::sim {
namespace {

TEST(FlowNoise, WaveValues)
{
    const std::pair<float, float> cases[] = {
        {0.0f, 0.0f},       {0.5f, 0.0f},      {1.0f, 0.0f},       {-3.0f, 0.0f},
        {0.25f, -0.09375f}, {0.75f, 0.09375f}, {1.25f, -0.09375f},
    };
    for (const auto& [u, n] : cases)
        EXPECT_FLOAT_EQ(flowWave(u), n) << u;
    EXPECT_NEAR(flowWave(0.211f), -0.0962f, 1e-4);
    EXPECT_NEAR(flowWave(0.789f), 0.0962f, 1e-4);
    // The sweep covers one period and bounds the wave by its peaks, about 0.0962 near u = 0.211
    // and 0.789.
    for (float u = 0; u < 1; u += 0.01f)
        EXPECT_LE(std::fabs(flowWave(u)), 0.0963f);
}

TEST(FlowNoise, DriftSlidesWithTime)
{
    const FlowVector zero = flowNoise(0, 0, 0);
    EXPECT_EQ(zero.fx, 0.0f);
    EXPECT_EQ(zero.fy, 0.0f);
    // fx depends on x and t through x - 0.5 t; fy through 1.5 x + 0.33 t.
    const FlowVector a = flowNoise(0.3f, 0.2f, 1.0f);
    // Both points give x - 0.5 t = -0.2, as 0.3 - 0.5 and 0.8 - 1.0.
    const FlowVector b = flowNoise(0.8f, 0.2f, 2.0f);
    EXPECT_NEAR(a.fx, b.fx, 1e-5);
    // The shift 0.22 is 0.33 / 1.5, so 1.5 x is 0.78 here, equal to 0.45 + 0.33 at point a.
    const FlowVector c = flowNoise(0.3f + 0.22f, 0.2f, 0.0f);
    EXPECT_NEAR(a.fy, c.fy, 1e-5);
    EXPECT_NEAR(a.fy, 0.45f * flowWave(1.5f * 0.3f + 0.33f - 0.12f), 1e-6);
}

} // namespace
} // namespace sorv::sim
