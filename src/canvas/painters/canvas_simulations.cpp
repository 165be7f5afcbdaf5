/*
 * Hands one set of simulations to the code that steps them and to the state that paints them;
 * lendTo gives out bare pointers to the members, so the set must neither move nor die while a
 * state uses them.
 */
#include "canvas/painters/canvas_simulations.h"

#include "canvas/painters/brush_waveform_state.h"

namespace sorv {

CanvasSimulationSet::CanvasSimulationSet(double now) : wake(240, 0.18f, now), juice(now)
{}

SceneSimulations CanvasSimulationSet::steppable()
{
    // Matched by position: bees and ships share a type, so swapping them would still compile.
    return SceneSimulations{wake, particles, bees, ships, trail, gnats, birds, ink, wall, waterfall};
}

bool CanvasSimulationSet::settled(SorvVibe vibe, bool reduceMotion) const
{
    if (!wake.settled())
        return false;
    switch (vibe) {
    // Their swarms drift and their layers sway; leaf pops run only without Reduce Motion.
    case SorvVibe::sorv:
    case SorvVibe::meadow:
    case SorvVibe::drive:
        return reduceMotion;
    case SorvVibe::strata:
        return !ink.pixelsChanged;
    case SorvVibe::wall:
        return wall.settled();
    case SorvVibe::waterfall:
        return waterfall.settled();
    case SorvVibe::calm:
        return true;
    }
    // Reached only by a value outside the enum, which counts as still moving.
    return false;
}

void CanvasSimulationSet::lendTo(BrushWaveformState& s)
{
    s.wakeField = &wake;
    s.particleField = &particles;
    s.cursorFeel = &feel;
    s.leafJuice = &juice;
    s.beeSwarm = &bees;
    s.sorvShipSwarm = &ships;
    s.shipPuffTrail = &trail;
    s.starfield = &starfield;
    s.birdSwarm = &birds;
    s.inkEngine = &ink;
    s.gnatSwarm = &gnats;
    s.blockWall = &wall;
    s.waterfall = &waterfall;
}

} // namespace sorv
