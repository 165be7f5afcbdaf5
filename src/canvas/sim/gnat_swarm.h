#pragma once

// Tight clouds of gnats hovering near fixed homes, drifting with the flow and pushed by the
// cursor wake.

#include "canvas/sim/bee_swarm.h"

#include <cstdint>
#include <vector>

namespace sorv::sim {

class WakeField;

class GnatSwarm {
public:
    struct Swarm {
        float homeX = 0.0f;
        float homeY = 0.0f;
        int count = 0;
        float radius = 0.0f;
        float cx = 0.0f;
        float cy = 0.0f;
        float vx = 0.0f;
        float vy = 0.0f;
    };

    explicit GnatSwarm(int swarmCount);

    void tick(double now, const WakeField* wakeField, bool active);

    int swarmCount;
    std::vector<Swarm> swarms;
    std::vector<Vec2f> gnats; // every gnat, swarm after swarm
    std::vector<int> gnatStart; // index of each swarm's first gnat
    double lastTickAt = 0.0;
    std::uint64_t version = 0;

    float drag = 1.6f;
    float homeSpring = 2.0f;
    float breezeForce = 8.0f;
    float jitterRate = 5.5f;
    float windDrift = 0.02f;
};

} // namespace sorv::sim
