/*
 * Builds a repeatable canvas scene from a size and a start time: layers with computed strokes, and
 * the simulations that play over them. runTo() advances the scene's clock in steps of 1/24 s and
 * calls tick() for each, where order matters: layer peaks feed the wake, the wake feeds particles,
 * gnats and puff trail, and the trail's results go back to the ships. state() hands out pointers
 * to the scene's own members, so the scene must outlive the state and a later tick shows through
 * it.
 */
#include "canvas/synthetic_scene.h"

#include "look/palette.h"

#include <algorithm>
#include <cmath>

namespace sorv {

namespace {
constexpr double kRate = 48000.0;
constexpr double kStrokesPerSecond = 20.0;
} // namespace

WaveformLayer SyntheticScene::makeLayer(double startSeconds, double seconds, int seed, double createdAt)
{
    WaveformLayer l;
    l.startSample = std::int64_t(startSeconds * kRate);
    l.lengthSamples = std::int64_t(seconds * kRate);
    l.sampleRate = kRate;
    l.createdAt = Date{createdAt};
    // A 60 s take gets 1200 strokes; a 300 s take would need 6000 and is held to 4096, and then t
    // below ends at 204.75 s. Even an empty take keeps one stroke.
    const int n = std::min(4096, std::max(1, int(seconds * kStrokesPerSecond)));
    l.strokes.resize(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / kStrokesPerSecond;
        // The seed only shifts phases, so takes differ yet repeat exactly. The factors span 0 to
        // 1, 0.55 to 1 and 0.6 to 1, which keeps their product within 0 to 1.
        const double phrase = 0.5 + 0.5 * std::sin(t * 0.9 + seed * 1.3);
        const double beat = 0.55 + 0.45 * std::abs(std::sin(t * 6.1 + seed));
        const double grain = 0.8 + 0.2 * std::sin(i * 12.9898 + seed * 78.233);
        l.strokes[std::size_t(i)].amplitude = float(std::clamp(phrase * beat * grain, 0.0, 1.0));
    }
    return l;
}

// The wake and `heights` must have the same count (240), because the wake ignores heights of
// another length.
SyntheticScene::SyntheticScene(SceneSize size, double start) : clock(start), wake(240, 0.18f, start), heights(240, 0.6f)
{
    // The tape length of each size has to cover its last take: M ends at 5 * 12 + 60 = 120 s, L at
    // 11 * 25 + 300 = 575 of 600 s. Creation dates rise by a second per take, which gives them a
    // definite order.
    const double created = start - 3600.0;
    double tapeSeconds = 30.0;
    switch (size) {
    case SceneSize::S:
        layers.push_back(makeLayer(0.0, 30.0, 0, created));
        tapeSeconds = 30.0;
        break;
    case SceneSize::M:
        for (int i = 0; i < 6; ++i)
            layers.push_back(makeLayer(i * 12.0, 60.0, i, created + i));
        tapeSeconds = 120.0;
        break;
    case SceneSize::L:
        for (int i = 0; i < 12; ++i)
            layers.push_back(makeLayer(i * 25.0, 300.0, i, created + i));
        tapeSeconds = 600.0;
        break;
    }
    totalSamples = std::int64_t(tapeSeconds * kRate);
    // Every other take carries a stored spectral row (a low-heavy spectrum following its
    // loudness), so the waterfall shows both kinds of row.
    for (std::size_t i = 0; i < layers.size(); i += 2) {
        WaveformLayer& l = layers[i];
        std::vector<float> spectral(576, 0.0f);
        for (int c = 0; c < 96; ++c) {
            // Multiplying before dividing spreads the 96 columns over all strokes and stays in
            // range: with 600 strokes, column 95 reads stroke 593.
            const float a = l.strokes[std::size_t(c) * l.strokes.size() / 96].amplitude;
            // The gain falls from 1.1 in band 0 to 0.45 in band 5; values are stored band after
            // band, 6 * 96 = 576.
            for (int b = 0; b < 6; ++b)
                spectral[std::size_t(b * 96 + c)] =
                    std::clamp(a * (1.1f - 0.13f * b) + 0.1f * std::sin(c * 0.4f + b), 0.0f, 1.0f);
        }
        l.spectral = std::move(spectral);
    }
    juice = std::make_unique<LeafJuice>(start);
    feel = std::make_unique<CursorFeel>();
}

void SyntheticScene::tick(double now, double cursor, WaveformStyle style, double zoomX)
{
    // Cleared on every tick, so that the heights hold the peaks of the present layers alone.
    std::fill(heights.begin(), heights.end(), 0.0f);
    for (const WaveformLayer& l : layers)
        accumulateColumnPeaks(l, int(heights.size()), heights, double(totalSamples));
    wake.tick(cursor, false, &heights, now);
    // Half the visible width: zoom 2 gives 0.25 and keeps the centre within 0.25 to 0.75. Zoom
    // below 1 counts as 1, which pins the centre at 0.5 and keeps the clamp's bounds in order.
    const double halfSpan = 0.5 / std::max(zoomX, 1.0);
    const double centre = std::clamp(cursor, halfSpan, 1 - halfSpan);
    const bool meadow = style == WaveformStyle::grass;
    const bool sorvVibe = style == WaveformStyle::watercolor;
    field.tick(now, &wake, meadow);
    bees.tick(now, cursor, meadow, centre, 0.5, halfSpan);
    gnats.tick(now, &wake, meadow && zoomX > 1.9);
    ships.tick(now, cursor, sorvVibe, centre, 0.5, halfSpan);
    // Rebuilt after the ships have moved, so the trail works from this tick's positions, in the
    // order of ships.bees.
    shipPositions.clear();
    for (const auto& b : ships.bees)
        shipPositions.push_back(sim::Vec2f{b.x, b.y});
    trail.tick(now, &wake, shipPositions, sorvVibe);
    if (sorvVibe)
        ships.applyNudges(trail.dodgeOffsets);
    for (const auto& e : trail.respawnEvents)
        ships.respawn(e.index, e.x, e.y);
    // Emptied once handled, or the same ships would be respawned again on the next tick.
    trail.respawnEvents.clear();

    birds.tick(now, style == WaveformStyle::drive, float(cursor));
    if (style == WaveformStyle::wall) {
        std::vector<float> levels(40);
        // The high power leaves short pulses: a sine of 0.9 yields only about 0.06, the peak 0.7.
        // Negative halves are cut first, as an even power would turn them into pulses too.
        for (int c = 0; c < 40; ++c)
            levels[std::size_t(c)] = float(0.7 * std::pow(std::max(std::sin(now * 1.3 + c * 0.45), 0.0), 24.0));
        wall.hit(levels);
        wall.tick(1.0 / 24.0);
    }
    if (style == WaveformStyle::waterfall) {
        std::vector<float> bands(6);
        for (int b = 0; b < 6; ++b)
            bands[std::size_t(b)] = float(0.55 + 0.4 * std::sin(now * 2.3 + b * 0.9));
        // The position sweeps from 0 up to the cursor every 8 s: with the cursor at 0.5, four
        // seconds in, it is 0.25.
        waterfall.feed(bands, cursor * std::fmod(now, 8.0) / 8.0);
        waterfall.decay(1.0 / 24.0);
    }
    if (style == WaveformStyle::strata) {
        std::vector<sim::InkEngine::Band> inkBands;
        const auto& colours = overdubPalette();
        for (std::size_t i = 0; i < layers.size(); ++i) {
            sim::InkEngine::Band b;
            for (const WaveformStroke& st : layers[i].strokes)
                b.strokes.push_back(st.amplitude);
            const Rgba c = colours[i % colours.size()];
            b.red = float(c.red), b.green = float(c.green), b.blue = float(c.blue);
            // Sample positions become fractions of the tape: the second take of M runs from 12 /
            // 120 = 0.1 to 72 / 120 = 0.6.
            b.startFrac = double(layers[i].startSample) / double(totalSamples);
            b.endFrac = double(layers[i].startSample + layers[i].lengthSamples) / double(totalSamples);
            b.laneY = sim::InkEngine::laneY(int(i));
            inkBands.push_back(std::move(b));
        }
        ink.remap(totalSamples);
        ink.ingest(inkBands);
        ink.pendingStirX = cursor;
        ink.step(true);
    }
}

void SyntheticScene::runTo(double now, double cursor, WaveformStyle style, double zoomX)
{
    // Whole steps only, with the rest left for the next call: 0.1 s makes two ticks and leaves
    // about 0.017 s. A time before the clock does nothing.
    while (clock + 1.0 / 24.0 <= now) {
        clock += 1.0 / 24.0;
        tick(clock, cursor, style, zoomX);
        juice->prepareFrame(layers, nullptr, clock);
    }
}

BrushWaveformState SyntheticScene::state(WaveformStyle style, double width, double height, double zoomX,
                                         double cursor) const
{
    BrushWaveformState s;
    s.width = width;
    s.height = height;
    s.layers = layers;
    s.totalSamples = totalSamples;
    s.playhead = cursor;
    s.style = style;
    s.baseColor = style == WaveformStyle::grass ? Palette::meadow().accent
        : style == WaveformStyle::calm          ? Palette::calm().accent
                                                : Palette::sorv().accent;
    s.wakeField = &wake;
    s.particleField = &field;
    s.beeSwarm = &bees;
    s.gnatSwarm = &gnats;
    s.sorvShipSwarm = &ships;
    s.shipPuffTrail = &trail;
    s.starfield = &starfield;
    s.leafJuice = juice.get();
    s.birdSwarm = &birds;
    s.blockWall = &wall;
    s.waterfall = &waterfall;
    s.inkEngine = &ink;
    s.zoomX = zoomX;
    // Must stay the same formula as in tick(), so that the view shows the window the bees and
    // ships were stepped with.
    const double halfSpan = 0.5 / std::max(zoomX, 1.0);
    s.zoomCenter = std::clamp(cursor, halfSpan, 1 - halfSpan);
    s.loopStartFrac = 0.2;
    s.loopEndFrac = 0.45;
    return s;
}

bool parseSceneSize(const std::string& t, SceneSize& out)
{
    if (t == "S" || t == "s")
        out = SceneSize::S;
    else if (t == "M" || t == "m")
        out = SceneSize::M;
    else if (t == "L" || t == "l")
        out = SceneSize::L;
    else
        return false;
    return true;
}

bool parseStyle(const std::string& t, WaveformStyle& out)
{
    static const std::pair<const char*, WaveformStyle> names[] = {
        {"watercolor", WaveformStyle::watercolor}, {"grass", WaveformStyle::grass},
        {"drive", WaveformStyle::drive},           {"calm", WaveformStyle::calm},
        {"strata", WaveformStyle::strata},         {"wall", WaveformStyle::wall},
        {"waterfall", WaveformStyle::waterfall},
    };
    // Names match exactly, capitals included; with no match `out` keeps its value.
    for (const auto& [name, style] : names)
        if (t == name) {
            out = style;
            return true;
        }
    return false;
}

} // namespace sorv
