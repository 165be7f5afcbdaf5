/*
 * Builds a full set of simulations with fixed made-up input and drives them through the same frame
 * tick as the recording screen. The constructor wires the step runner to the simulations and to
 * callbacks that supply peaks and bands; frame() fills in the inputs and camera and runs one tick.
 * Afterwards digest() and counters() flatten the resulting state into number lists, whose fixed
 * order lets two runs be compared index by index.
 */
#include "scene_trace.h"

#include <algorithm>
#include <cmath>

namespace sorv::sim::test {

// The callbacks capture this, so a scene has to stay at the address where it was built. They read
// heights and bands only when called, which is why the body below may fill both after steps_
// exists.
SceneTrace::SceneTrace(double start)
    : wake(240, 0.18f, start), field(260), bees(3), gnats(9), ships(3), trail(60, 3, 14, 24), ink(192, 108),
      birds(3, 4, 0xB12D), wall(40, 14), heights(240),
      steps_(SceneSimulations{wake, field, bees, ships, trail, gnats, birds, ink, wall, waterfall},
             {[this](int, std::vector<float>& peaks) { peaks = heights; }, [this] { return bands; }, {}, {}})
{
    for (std::size_t i = 0; i < heights.size(); ++i)
        heights[i] = 0.5f + 0.5f * std::sin(float(i) * 0.21f);
    for (int k = 0; k < 3; ++k) {
        auto strokes = std::make_shared<std::vector<float>>();
        for (int i = 0; i < 160; ++i)
            strokes->push_back(0.5f + 0.45f * std::sin(float(i) * 0.37f + float(k)));
        InkEngine::Band b;
        // The strokes range from 0.05 to 0.95, and the three bands overlap in time: 0 to 0.7, 0.1
        // to 0.8 and 0.2 to 0.9.
        b.strokes = *strokes;
        b.owner = strokes;
        b.red = 0.3f + 0.2f * float(k);
        b.green = 0.7f;
        b.blue = 0.5f;
        b.startFrac = 0.1 * k;
        b.endFrac = 0.7 + 0.1 * k;
        b.laneY = InkEngine::laneY(k);
        bands.push_back(b);
    }
}

void SceneTrace::frame(double now, double cursor, SceneVibe vibe, double zoomX)
{
    // Indexed by the SceneVibe value, so the entries must stay in that enum's order.
    static constexpr SorvVibe kVibes[] = {SorvVibe::meadow, SorvVibe::sorv, SorvVibe::strata, SorvVibe::calm};
    FrameInputs in;
    in.vibe = kVibes[int(vibe)];
    in.cursor = cursor;
    in.timelineFrames = 48000 * 60;
    in.cursorMoving = true;
    // The camera holds the given zoom, centred on the cursor.
    camera_.zoomX = camera_.zoomXTarget = zoomX;
    camera_.userZoomed = true;
    camera_.camX = cursor;
    camera_.panY = 0.5;
    tick_.run(now, in, camera_, steps_);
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
        // The weight depends on the cell, so water that moves between cells changes the sum even
        // when its total stays the same.
        ink1 += ink.wet[i] * double(i % 97);
    }
    d.insert(d.end(), {ink0, ink1});
    return d;
}

std::vector<long long> SceneTrace::counters() const
{
    // The determinism test reads entries 1, 5, 6 and 11 by position, so new counters belong after
    // these twelve.
    std::vector<long long> c{
        (long long)wake.version,  (long long)field.version, (long long)bees.version, (long long)gnats.version,
        (long long)ships.version, (long long)trail.version, (long long)ink.version,  trail.head,
        trail.projectileHead,     trail.debrisHead,         trail.respawnSeq,        trail.fireSeq};
    for (const auto& b : bees.bees)
        c.insert(c.end(), {b.inspecting, b.focus});
    for (const auto& s : trail.ships)
        c.insert(c.end(), {s.targetIndex, int(s.lifecycle)});
    // Every 61st byte is enough to notice a difference. As 61 leaves 1 when divided by 4,
    // successive samples move through the four channels of a pixel.
    for (std::size_t i = 0; i < ink.pixels.size(); i += 61)
        c.push_back(ink.pixels[i]);
    return c;
}

} // namespace sorv::sim::test
