#pragma once

// The meadow's drifting seeds: a structure of arrays that the painter reads directly.

#include <cstdint>
#include <vector>

namespace sorv::sim {

class WakeField;

class ParticleField {
public:
    explicit ParticleField(int count);

    // Steps only while `active` (the meadow vibe shows); an inactive tick leaves everything,
    // lastTickAt included, untouched.
    void tick(double now, const WakeField* wakeField, bool active);

    int count;
    std::vector<float> px, py, vx, vy, z, sizeSeed, traction;
    double lastTickAt = 0.0;
    std::uint64_t version = 0;

    float convectSpeed = 0.06f;
    float drag = 1.2f;
    float breezeForce = 10.0f;
    float tractionDeplete = 1.2f;
    float tractionRecover = 0.4f;
    float separation = 0.4f;
    float separationRadius = 0.11f;
    float separationDepthBand = 0.15f;
    float edgeMargin = 0.07f;
    float edgeStrength = 10.0f;
};

} // namespace sorv::sim
