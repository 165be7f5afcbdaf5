#include "scene_trace.h"

#include <algorithm>
#include <cmath>

namespace sorv::sim::test {

SceneTrace::SceneTrace(double start)
    : wake(240, 0.18f, start), field(260), bees(3), gnats(9), ships(3), trail(60, 3, 14, 24), ink(192, 108),
      heights(240)
{
    for (std::size_t i = 0; i < heights.size(); ++i)
        heights[i] = 0.5f + 0.5f * std::sin(float(i) * 0.21f);
    for (int k = 0; k < 3; ++k) {
        InkEngine::Band b;
        for (int i = 0; i < 160; ++i)
            b.strokes.push_back(0.5f + 0.45f * std::sin(float(i) * 0.37f + float(k)));
        b.red = 0.3f + 0.2f * float(k);
        b.green = 0.7f;
        b.blue = 0.5f;
        b.startFrac = 0.1 * k;
        b.endFrac = 0.7 + 0.1 * k;
        b.laneY = InkEngine::laneY(k);
        bands.push_back(b);
    }
    shipPositions.reserve(3);
}

void SceneTrace::frame(double now, double cursor, SceneVibe vibe, double zoomX)
{
    wake.tick(cursor, false, &heights, now);

    const double halfSpan = 0.5 / std::max(zoomX, 1.0);
    const double centre = std::clamp(cursor, halfSpan, 1 - halfSpan);
    const double centreY = std::clamp(0.5, halfSpan, 1 - halfSpan);
    const bool meadow = vibe == SceneVibe::meadow;
    const bool sorv = vibe == SceneVibe::sorv;

    field.tick(now, &wake, meadow);
    bees.tick(now, cursor, meadow, centre, centreY, halfSpan);
    gnats.tick(now, &wake, meadow && zoomX > 1.9);

    ships.tick(now, cursor, sorv, centre, centreY, halfSpan);
    shipPositions.clear();
    for (const auto& b : ships.bees)
        shipPositions.push_back(Vec2f{b.x, b.y});
    trail.tick(now, &wake, shipPositions, sorv);
    if (sorv)
        ships.applyNudges(trail.dodgeOffsets);
    for (const auto& e : trail.respawnEvents)
        ships.respawn(e.index, e.x, e.y);
    trail.respawnEvents.clear();

    if (vibe == SceneVibe::strata) {
        ink.remap(48000 * 60);
        ink.ingest(bands);
        ink.pendingStirX = cursor;
        ink.step(true);
    }
}

std::vector<double> SceneTrace::digest() const
{
    std::vector<double> d(wake.state.begin(), wake.state.end());
    for (const auto* v : {&field.px, &field.py, &field.vx, &field.traction})
        d.insert(d.end(), v->begin(), v->end());
    for (const auto* s : {&bees, &ships})
        for (const auto& b : s->bees)
            d.insert(d.end(), {b.x, b.y, b.angle, b.timer});
    for (const auto& g : gnats.gnats)
        d.insert(d.end(), {g.x, g.y});
    for (const auto& p : trail.puffs)
        d.insert(d.end(), {p.x, p.y, p.spawnAge, p.traction});
    for (const auto& s : trail.projectiles)
        d.insert(d.end(), {s.x, s.y, s.ttl});
    for (const auto& s : trail.ships)
        d.insert(d.end(), {double(s.heading), s.nextFireT});
    double ink0 = 0, ink1 = 0;
    for (std::size_t i = 0; i < ink.aR.size(); ++i) {
        ink0 += ink.aR[i] + ink.aG[i] + ink.aB[i];
        ink1 += ink.wet[i] * double(i % 97);
    }
    d.insert(d.end(), {ink0, ink1});
    return d;
}

std::vector<long long> SceneTrace::counters() const
{
    std::vector<long long> c{
        (long long)wake.version,  (long long)field.version, (long long)bees.version, (long long)gnats.version,
        (long long)ships.version, (long long)trail.version, (long long)ink.version,  trail.head,
        trail.projectileHead,     trail.debrisHead,         trail.respawnSeq,        trail.fireSeq};
    for (const auto& b : bees.bees)
        c.insert(c.end(), {b.inspecting, b.focus});
    for (const auto& s : trail.ships)
        c.insert(c.end(), {s.targetIndex, int(s.lifecycle)});
    for (std::size_t i = 0; i < ink.pixels.size(); i += 61)
        c.push_back(ink.pixels[i]);
    return c;
}

} // namespace sorv::sim::test
