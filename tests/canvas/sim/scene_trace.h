#pragma once

// Every simulation of the recording screen, stepped the way its frame tick steps them, for
// the determinism test and the frame-tick benchmark.

#include "canvas/sim/bee_swarm.h"
#include "canvas/sim/gnat_swarm.h"
#include "canvas/sim/ink_engine.h"
#include "canvas/sim/particle_field.h"
#include "canvas/sim/ship_puff_trail.h"
#include "canvas/sim/wake_field.h"

#include <vector>

namespace sorv::sim::test {

enum class SceneVibe { meadow, sorv, strata, calm };

struct SceneTrace {
    explicit SceneTrace(double start);

    // One frame at `now` with the cursor at `cursor` (a fraction of the timeline).
    void frame(double now, double cursor, SceneVibe vibe, double zoomX = 2.5);

    // The numbers a painter would read, flattened, for comparing runs.
    std::vector<double> digest() const;
    std::vector<long long> counters() const;

    WakeField wake;
    ParticleField field;
    BeeSwarm bees;
    GnatSwarm gnats;
    BeeSwarm ships;
    ShipPuffTrail trail;
    InkEngine ink;
    std::vector<float> heights;
    std::vector<Vec2f> shipPositions;
    std::vector<InkEngine::Band> bands;
};

} // namespace sorv::sim::test
