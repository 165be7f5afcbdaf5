#pragma once

// Small flocks of birds in the drive sky: they wander toward their flock's share of the width
// and circle the cursor (or a nearby flock mate) when it passes close.

#include <cstdint>
#include <vector>

namespace sorv::sim {

class BirdSwarm {
public:
    struct Bird {
        float x = 0.0f;
        float y = 0.0f;
        float r = 0.0f;
        float s = 0.0f;
        int i = 0;
        bool inspecting = false;
        float timer = 0.0f;
        float angle = 0.0f;
        int focus = -1;
        float focusTimer = 0.0f;
        float phase = 0.0f;
    };

    // Start positions come from `seed` (the app passes a random one, tests a fixed one).
    BirdSwarm(int flockCount, int birdsPerFlock, std::uint64_t seed);
    BirdSwarm(int flockCount, int birdsPerFlock);

    void tick(double now, bool active, float cursorFrac);

    // The closest flock mate of bird j of flock f within peerRadius, or -1.
    int nearestPeer(int f, int j) const;

    int flockCount;
    int birdsPerFlock;
    std::uint64_t version = 0;
    std::vector<std::vector<Bird>> flocks;
    double lastTickAt = 0.0;
    float skyMinY = 0.02f;
    float skyMaxY = 0.3f;
    float approach = 2.0f;
    float orbitSpeed = 2.2f;
    float orbitRX = 0.04f;
    float orbitRY = 0.02f;
    float inspectSeconds = 3.5f;
    float wanderSeconds = 5.0f;
    float proximityRadius = 0.16f;
    float focusSwapSeconds = 1.8f;
    float peerRadius = 0.16f;
};

} // namespace sorv::sim
