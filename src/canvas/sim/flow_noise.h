#pragma once

// The smooth drift shared by the simulations and painters: a position and a time give a
// small two-dimensional drift vector. Stateless; all arithmetic is 32-bit.

namespace sorv::sim {

struct FlowVector {
    float fx = 0.0f;
    float fy = 0.0f;
};

// The one-dimensional wave n(u) = f²(3 − 2f) − f with f = fract(u): period 1, zero at every
// integer and half-integer, peaks of ±0.0962.
float flowWave(float u);

// x, y as fractions; t = fmod(seconds since the reference date, 100000).
FlowVector flowNoise(float x, float y, float t);

} // namespace sorv::sim
