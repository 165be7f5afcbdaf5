#pragma once

// Shared helpers of the canvas simulations. Times are seconds since 2001-01-01 00:00:00 UTC
// (the platform's reference date); simulations never read a clock themselves, the owner
// hands them the frame's date, so a trace is reproducible.

#include <cmath>

namespace sorv::sim {

// Step of a simulation that last ticked at `last`: clamped to [0.001, 0.05] s; an elapsed
// time that is not a number steps by the longest step.
inline double clampedStep(double now, double last)
{
    const double dt = now - last;
    if (std::isnan(dt))
        return 0.05;
    return std::fmin(std::fmax(dt, 0.001), 0.05);
}

// The flow time: small enough to keep 32-bit precision in the drift formulas.
inline double flowTime(double now)
{
    return std::fmod(now, 100000.0);
}

// Stable pseudo-random value in [0, 1) from an integer, in 32-bit floats:
// fract(sin(n * 91.17 + 3.7) * 4391.13).
inline float hash01(float n)
{
    const float v = std::sin(n * 91.17f + 3.7f) * 4391.13f;
    return v - std::floor(v);
}

// fract(sin(a * 12.9898) * 43758.5453) in doubles, the seeding hash of the meadow and gnats.
inline double seedHash(double a)
{
    const double v = std::sin(a * 12.9898) * 43758.5453;
    return v - std::floor(v);
}

inline float clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

} // namespace sorv::sim

namespace sorv::sim {

// The wake column under a fraction x of the timeline: Int(x * n) clamped to [0, n - 1].
inline int wakeColumn(float x, int n)
{
    const float c = x * float(n);
    if (!(c >= 0.0f))
        return 0; // negative or not a number
    if (c >= float(n - 1))
        return n - 1;
    return int(c);
}

} // namespace sorv::sim
