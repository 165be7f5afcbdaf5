#pragma once

// A canvas frame's own copy of every simulation its state points to, taken on the thread that
// steps them, so that the frame can be painted or cut into triangles on another thread while
// the simulations step on. The copies are kept from frame to frame, each reusing its memory.
// One thread at a time: take() on the owner's thread; the copies are then read by the frame's
// job alone until the owner has it back.

#include "canvas/leaf_juice.h"
#include "canvas/sim/bee_swarm.h"
#include "canvas/sim/bird_swarm.h"
#include "canvas/sim/block_wall.h"
#include "canvas/sim/gnat_swarm.h"
#include "canvas/sim/ink_engine.h"
#include "canvas/sim/particle_field.h"
#include "canvas/sim/ship_puff_trail.h"
#include "canvas/sim/wake_field.h"
#include "canvas/sim/waterfall_field.h"
#include "canvas/starfield.h"

#include <optional>

namespace sorv {

struct BrushWaveformState;

class SimulationCopies {
public:
    // Points every simulation of `s` at a copy taken now, the leaf-pop engine included (a copy
    // that never tells of its pops). The cursor feel is no part of a canvas frame: it is cleared.
    void take(BrushWaveformState& s);

private:
    std::optional<sim::WakeField> m_wake;
    std::optional<sim::ParticleField> m_particles;
    std::optional<sim::BeeSwarm> m_bees, m_ships;
    std::optional<sim::ShipPuffTrail> m_trail;
    std::optional<Starfield> m_starfield;
    std::optional<sim::BirdSwarm> m_birds;
    std::optional<sim::InkEngine> m_ink;
    std::optional<sim::GnatSwarm> m_gnats;
    std::optional<sim::BlockWall> m_wall;
    std::optional<sim::WaterfallField> m_waterfall;
    std::optional<LeafJuice> m_juice;
};

} // namespace sorv
