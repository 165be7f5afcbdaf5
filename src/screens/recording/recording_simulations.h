#pragma once

// Everything the recording canvas animates, made once per opened sketch with the screen's own
// sizes and tunings. The canvas host steps them on the frame tick and the painters read them;
// they end with the screen. Main thread only.

#include "canvas/cursor_feel.h"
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
#include "dsp/sorv_spectrum.h"

namespace sorv {

struct RecordingSimulations {
    // `now`: seconds since the reference date, the moment the screen is made.
    explicit RecordingSimulations(double now);

    sim::WakeField wakeField;
    sim::ParticleField particleField;
    CursorFeel cursorFeel;
    LeafJuice leafJuice;
    sim::BeeSwarm beeSwarm;
    sim::BeeSwarm sorvShipSwarm;
    sim::ShipPuffTrail shipPuffTrail;
    sim::BlockWall blockWall;
    SorvSpectrum sorvSpectrum;
    sim::WaterfallField waterfall;
    Starfield starfield;
    sim::BirdSwarm birdSwarm;
    sim::InkEngine inkEngine;
    sim::GnatSwarm gnatSwarm;
};

} // namespace sorv
