#pragma once

// The frame tick's steps on the real simulations. The simulations are borrowed from their owner
// (the recording screen, or a synthetic scene); what they are fed (the column peaks of the
// layers, the ink bands, the live spectrum, the readout's text) comes through Sources. Main
// thread only.

#include "canvas/frame_tick/frame_tick.h"
#include "canvas/scene_sim/bird_swarm.h"
#include "canvas/scene_sim/block_wall.h"
#include "canvas/scene_sim/waterfall_field.h"
#include "canvas/sim/bee_swarm.h"
#include "canvas/sim/gnat_swarm.h"
#include "canvas/sim/ink_engine.h"
#include "canvas/sim/particle_field.h"
#include "canvas/sim/ship_puff_trail.h"
#include "canvas/sim/wake_field.h"

#include <functional>
#include <vector>

namespace sorv {

struct SceneSimulations {
    sim::WakeField& wake;
    sim::ParticleField& particles;
    sim::BeeSwarm& bees;
    sim::BeeSwarm& ships;
    sim::ShipPuffTrail& trail;
    sim::GnatSwarm& gnats;
    sim::BirdSwarm& birds;
    sim::InkEngine& ink;
    sim::BlockWall& wall;
    sim::WaterfallField& waterfall;
};

class SimulationSteps : public FrameSteps {
public:
    struct Sources {
        // The highest stroke over each of `count` columns, written into `peaks` (sized to count).
        std::function<void(int count, std::vector<float>& peaks)> columnPeaks;
        std::function<std::vector<sim::InkEngine::Band>()> inkBands;
        // `count` loudness bands of the live input, or empty when there is none.
        std::function<std::vector<float>(int count)> spectrum;
        std::function<void(double seconds)> readout;
    };

    SimulationSteps(SceneSimulations sims, Sources sources);

    void wake(double now, std::optional<double> cursor) override;
    void particles(double now, bool active) override;
    void bees(double now, std::optional<double> cursor, bool active, const SceneWindow& window) override;
    void ships(double now, std::optional<double> cursor, bool active, const SceneWindow& window) override;
    void shipDodges() override;
    void gnats(double now, bool active) override;
    void birds(double now, bool active, float cursor) override;
    void ink(std::int64_t timelineFrames, std::optional<double> stirX) override;
    void wallReset() override;
    void wall(double dt) override;
    void waterfall(std::optional<double> feedAt, double dt) override;
    void readout(double seconds) override;

protected:
    SceneSimulations sims_;
    Sources sources_;

private:
    std::vector<float> heights_;
    std::vector<sim::Vec2f> shipPositions_;
};

} // namespace sorv
