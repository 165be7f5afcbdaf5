#pragma once

// Every simulation of the recording screen, stepped by the screen's own frame tick, for the
// determinism test and the frame-tick benchmark.

#include "canvas/frame_tick/frame_tick.h"
#include "canvas/frame_tick/simulation_steps.h"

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
    BirdSwarm birds;
    BlockWall wall;
    WaterfallField waterfall;
    std::vector<float> heights;
    std::vector<InkEngine::Band> bands;

private:
    ZoomPanCamera camera_;
    FrameTick tick_;
    SimulationSteps steps_;
};

} // namespace sorv::sim::test
