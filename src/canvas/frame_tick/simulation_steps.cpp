/*
 * Turns each frame step into calls on borrowed simulations, fetching their input through optional
 * callbacks; an unset callback skips the feeding but the simulation still advances. The wake runs
 * first in a frame because the particles, the ship trail and the gnats are handed it. The ship
 * step leaves dodges and respawn events in the trail, which the dodge step then applies to the
 * swarm.
 */
#include "canvas/frame_tick/simulation_steps.h"

#include <algorithm>

namespace sorv {

namespace {
constexpr int kWaterfallBands = 6;
}

// SceneSimulations holds references, so copying it copies no simulation, and all of them must
// outlive this object.
SimulationSteps::SimulationSteps(SceneSimulations sims, Sources sources) : sims_(sims), sources_(std::move(sources))
{}

void SimulationSteps::wake(double now, std::optional<double> cursor)
{
    const int count = sims_.wake.bucketCount;
    // Refilled with zeros on each call, so without a columnPeaks source the wake sees flat columns
    // and not the last frame's peaks.
    heights_.assign(std::size_t(std::max(count, 0)), 0.0f);
    if (sources_.columnPeaks)
        sources_.columnPeaks(count, heights_);
    sims_.wake.tick(cursor.value_or(0.0), !cursor, &heights_, now);
}

void SimulationSteps::particles(double now, bool active)
{
    sims_.particles.tick(now, &sims_.wake, active);
}

void SimulationSteps::bees(double now, std::optional<double> cursor, bool active, const SceneWindow& w)
{
    sims_.bees.tick(now, cursor, active, w.centreX, w.centreY, w.halfSpan);
}

void SimulationSteps::ships(double now, std::optional<double> cursor, bool active, const SceneWindow& w)
{
    sims_.ships.tick(now, cursor, active, w.centreX, w.centreY, w.halfSpan);
    // Collected after the swarm's tick, so the trail works from this frame's ship positions. The
    // buffer is a member and keeps its capacity between frames.
    shipPositions_.clear();
    for (const auto& b : sims_.ships.bees)
        shipPositions_.push_back(sim::Vec2f{b.x, b.y});
    sims_.trail.tick(now, &sims_.wake, shipPositions_, active);
}

void SimulationSteps::shipDodges()
{
    sims_.ships.applyNudges(sims_.trail.dodgeOffsets);
    // respawn() drops an index outside the swarm; later events still land.
    for (const auto& e : sims_.trail.respawnEvents)
        sims_.ships.respawn(e.index, e.x, e.y);
    // Emptied once applied, so the same event cannot respawn a ship again on a later call.
    sims_.trail.respawnEvents.clear();
}

void SimulationSteps::gnats(double now, bool active)
{
    sims_.gnats.tick(now, &sims_.wake, active);
}

void SimulationSteps::birds(double now, bool active, float cursor)
{
    sims_.birds.tick(now, active, cursor);
}

void SimulationSteps::ink(std::int64_t timelineFrames, std::optional<double> stirX)
{
    sim::InkEngine& ink = sims_.ink;
    ink.remap(timelineFrames);
    if (sources_.inkBands)
        ink.ingest(sources_.inkBands());
    if (stirX) {
        ink.pendingStirX = stirX;
    } else {
        ink.pendingStirX.reset();
        // The last position goes as well as the pending one, so nothing of the old stir is left
        // when stirring resumes elsewhere.
        ink.lastStirX.reset();
    }
    ink.step(true);
}

void SimulationSteps::wallReset()
{
    sims_.wall.reset();
}

void SimulationSteps::wall(double dt)
{
    if (sources_.spectrum)
        sims_.wall.hit(sources_.spectrum(sims_.wall.columns));
    sims_.wall.tick(dt);
}

void SimulationSteps::waterfall(std::optional<double> feedAt, double dt)
{
    // The spectrum is requested only when there is a place to feed it; decay below runs either
    // way, so the picture keeps fading after a take.
    if (feedAt && sources_.spectrum)
        sims_.waterfall.feed(sources_.spectrum(kWaterfallBands), *feedAt);
    sims_.waterfall.decay(dt);
}

void SimulationSteps::readout(double seconds)
{
    if (sources_.readout)
        sources_.readout(seconds);
}

} // namespace sorv
