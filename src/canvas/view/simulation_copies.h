#pragma once

// A canvas frame's own copy of every simulation its state points to, taken on the thread that
// steps them, so that the frame can be painted or cut into triangles on another thread while
// the simulations step on. The copies are kept from frame to frame, each reusing its memory.
// One thread at a time: take() on the owner's thread; the copies are then read by the frame's
// job alone until the owner has it back.

#include "canvas/painters/leaf_juice.h"
#include "canvas/painters/starfield.h"
#include "canvas/scene_sim/bird_swarm.h"
#include "canvas/scene_sim/block_wall.h"
#include "canvas/scene_sim/waterfall_field.h"
#include "canvas/sim/bee_swarm.h"
#include "canvas/sim/gnat_swarm.h"
#include "canvas/sim/ink_engine.h"
#include "canvas/sim/particle_field.h"
#include "canvas/sim/ship_puff_trail.h"
#include "canvas/sim/wake_field.h"

#include <optional>

namespace sorv {

struct BrushWaveformState;

class SimulationCopies {
public:
    // Points every simulation of `s` at a copy taken now, the leaf-pop engine included (a copy
    // that never tells of its pops). The cursor feel is no part of a canvas frame: it is cleared.
    void take(BrushWaveformState& s);

private:
    std::optional<sim::WakeField> wake_;
    std::optional<sim::ParticleField> particles_;
    std::optional<sim::BeeSwarm> bees_, ships_;
    std::optional<sim::ShipPuffTrail> trail_;
    std::optional<Starfield> starfield_;
    std::optional<sim::BirdSwarm> birds_;
    std::optional<sim::InkEngine> ink_;
    std::optional<sim::GnatSwarm> gnats_;
    std::optional<sim::BlockWall> wall_;
    std::optional<sim::WaterfallField> waterfall_;
    std::optional<LeafJuice> juice_;
};

} // namespace sorv
