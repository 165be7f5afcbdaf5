#pragma once

// One of every simulation the vibe canvas paints, as the recording screen owns them: built at
// a date, stepped by the frame tick, lent to the canvas's state by pointer. Main thread only.

#include "canvas/frame_tick/simulation_steps.h"
#include "canvas/painters/cursor_feel.h"
#include "canvas/painters/leaf_juice.h"
#include "canvas/painters/starfield.h"

namespace sorv {

struct BrushWaveformState;

struct CanvasSimulationSet {
    explicit CanvasSimulationSet(double now);

    // What the frame tick steps.
    SceneSimulations steppable();
    // Points every simulation field of `state` at this set.
    void lendTo(BrushWaveformState& state);
    // True when what `vibe` shows of the set stands still between ticks: the cursor's wake has
    // settled, the vibe has no ambient motion (the meadow's, the sorv ships' and the drive
    // birds' stand under Reduce Motion), its scene settled (the strata paper's last step
    // changed no pixel, the wall stands whole, the waterfall's flashes faded), and no leaf pop
    // is alive. The gem cursor is the view's own.
    bool settled(SorvVibe vibe, bool reduceMotion) const;

    sim::WakeField wake;
    sim::ParticleField particles{260};
    sim::BeeSwarm bees{3};
    sim::BeeSwarm ships{3};
    sim::ShipPuffTrail trail{60, 3, 14, 24};
    sim::GnatSwarm gnats{9};
    sim::BirdSwarm birds{3, 4};
    sim::InkEngine ink{192, 108};
    sim::BlockWall wall{40, 14};
    sim::WaterfallField waterfall;
    Starfield starfield{0xC0FFEE};
    LeafJuice juice;
    CursorFeel feel;
};

} // namespace sorv
