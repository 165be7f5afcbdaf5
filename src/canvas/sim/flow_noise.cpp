/*
 * Builds the drift from one periodic wave read at skewed, moving coordinates, with a first wave
 * over y bending the horizontal part.
 */
#include "canvas/sim/flow_noise.h"

#include <cmath>

namespace sorv::sim {

float flowWave(float u)
{
    const float f = u - std::floor(u);
    const float s = f * f * (3.0f - 2.0f * f);
    // Smoothstep minus the straight line: f = 0.25 gives 0.15625 - 0.25 = -0.09375.
    return s - f;
}

FlowVector flowNoise(float x, float y, float t)
{
    const float a = flowWave(1.6f * y);
    const float fx = flowWave(x - 0.5f * t + 0.45f * y + 0.6f * a);
    const float fy = 0.45f * flowWave(1.5f * x + 0.33f * t - 0.6f * y);
    return {fx, fy};
}

} // namespace sorv::sim
