/*
 * Repoints the simulation pointers of a frame's state at copies owned here, so this object must
 * outlive the use of that state.
 */
#include "canvas/simulation_copies.h"

#include "canvas/brush_waveform_state.h"

namespace sorv {

namespace {

template <class T>
T* keep(std::optional<T>& copy, const T* live)
{
    // A null pointer stays null; the earlier copy is kept for a later frame to assign into.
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
    s.wakeField = keep(m_wake, s.wakeField);
    s.particleField = keep(m_particles, s.particleField);
    s.beeSwarm = keep(m_bees, s.beeSwarm);
    s.sorvShipSwarm = keep(m_ships, s.sorvShipSwarm);
    s.shipPuffTrail = keep(m_trail, s.shipPuffTrail);
    s.starfield = keep(m_starfield, s.starfield);
    s.birdSwarm = keep(m_birds, s.birdSwarm);
    s.inkEngine = keep(m_ink, s.inkEngine);
    s.gnatSwarm = keep(m_gnats, s.gnatSwarm);
    s.blockWall = keep(m_wall, s.blockWall);
    s.waterfall = keep(m_waterfall, s.waterfall);
    s.leafJuice = keep(m_juice, static_cast<const LeafJuice*>(s.leafJuice));
    // Cleared after each take, since assigning the live engine may bring its callback along.
    if (m_juice)
        m_juice->onFxLiveChanged = nullptr;
    s.cursorFeel = nullptr;
}

} // namespace sorv
