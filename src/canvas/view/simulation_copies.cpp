/*
 * Swaps each simulation pointer in a canvas state for one to a copy held here, so those pointers
 * last only as long as this object, and the next take() overwrites what they show.
 */
#include "canvas/view/simulation_copies.h"

#include "canvas/painters/brush_waveform_state.h"

namespace sorv {

namespace {

template <class T>
T* keep(std::optional<T>& copy, const T* live)
{
    // Null stays null; an older copy is kept but not pointed to.
    if (!live)
        return nullptr;
    if (copy)
        *copy = *live;
    else
        copy.emplace(*live);
    return &*copy;
}

} // namespace

void SimulationCopies::take(BrushWaveformState& s)
{
    s.wakeField = keep(wake_, s.wakeField);
    s.particleField = keep(particles_, s.particleField);
    s.beeSwarm = keep(bees_, s.beeSwarm);
    s.sorvShipSwarm = keep(ships_, s.sorvShipSwarm);
    s.shipPuffTrail = keep(trail_, s.shipPuffTrail);
    s.starfield = keep(starfield_, s.starfield);
    s.birdSwarm = keep(birds_, s.birdSwarm);
    s.inkEngine = keep(ink_, s.inkEngine);
    s.gnatSwarm = keep(gnats_, s.gnatSwarm);
    s.blockWall = keep(wall_, s.blockWall);
    s.waterfall = keep(waterfall_, s.waterfall);
    s.leafJuice = keep(juice_, static_cast<const LeafJuice*>(s.leafJuice));
    // Cleared after each copy, since assigning the live engine can bring its callback along.
    if (juice_)
        juice_->onFxLiveChanged = nullptr;
    s.cursorFeel = nullptr;
}

} // namespace sorv
