/*
 * Fills a scene with computed takes, steps the canvas simulations over them and packs the result
 * into a BrushWaveformState. The constructor sets the layers and the tape length, which later
 * calls only read. runTo moves the clock in fixed frames; each frame goes through tick, where
 * FrameTick drives the simulations by way of SyntheticSteps, and then through the leaf engine.
 * state() hands out pointers into the scene, so the scene must outlive the state, and a later
 * runTo changes what that state shows.
 */
#include "canvas/painters/synthetic_scene.h"

#include "canvas/frame_tick/simulation_steps.h"
#include "look/palette.h"
#include "store/model/stroke_peaks.h"

#include <algorithm>
#include <cmath>

namespace sorv {

namespace {
constexpr double kRate = 48000.0;
constexpr double kStrokesPerSecond = 20.0;
} // namespace

// Each amplitude is the product of three waves of the stroke index and the seed, with no random
// source, so the same arguments give the same take. The phrase swells between 0 and 1 about every
// 7 s, the beat stays within 0.55 to 1 and repeats about every 0.5 s, and the grain varies from
// stroke to stroke within 0.6 to 1.
WaveformLayer SyntheticScene::makeLayer(double startSeconds, double seconds, int seed, double createdAt,
                                        int maxStrokes)
{
    WaveformLayer l;
    l.startSample = std::int64_t(startSeconds * kRate);
    l.lengthSamples = std::int64_t(seconds * kRate);
    l.sampleRate = kRate;
    l.createdAt = Date{createdAt};
    // At least one stroke, even for a take shorter than 1/20 s. The cap applies after that: a 300
    // s take would need 6000 strokes and gets 4096, so its pattern holds only the first 204.8 s of
    // the waves.
    const int n = std::min(maxStrokes, std::max(1, int(seconds * kStrokesPerSecond)));
    std::vector<WaveformStroke> strokes(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / kStrokesPerSecond;
        const double phrase = 0.5 + 0.5 * std::sin(t * 0.9 + seed * 1.3);
        const double beat = 0.55 + 0.45 * std::abs(std::sin(t * 6.1 + seed));
        const double grain = 0.8 + 0.2 * std::sin(i * 12.9898 + seed * 78.233);
        strokes[std::size_t(i)].amplitude = float(std::clamp(phrase * beat * grain, 0.0, 1.0));
    }
    l.strokes = std::move(strokes);
    return l;
}

SyntheticScene::SyntheticScene(SceneSize size, double start) : clock(start), wake(240, 0.18f, start)
{
    const double created = start - 3600.0;
    double tapeSeconds = 30.0;
    // The takes overlap and fit the tape: in M they start 12 s apart and the last runs from 60 to
    // 120 s, in L the last runs from 275 to 575 s of 600. Changing a length or spacing means
    // changing tapeSeconds with it, since painters place takes as fractions of the total.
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
    // Starts lie a tenth of the tape apart, so the sixth take ends exactly at the tape's end: on
    // the 1800 s tape it runs from 900 to 1800 s. The raised stroke cap matters there, because 900
    // s needs 18000 strokes, well over the default 4096.
    case SceneSize::M5:
    case SceneSize::M30:
        tapeSeconds = size == SceneSize::M5 ? 300.0 : 1800.0;
        for (int i = 0; i < 6; ++i)
            layers.push_back(makeLayer(i * tapeSeconds / 10.0, tapeSeconds / 2.0, i, created + i, 1 << 20));
        break;
    }
    totalSamples = std::int64_t(tapeSeconds * kRate);
    // Every other take carries a stored spectral row (a low-heavy spectrum following its
    // loudness), so the waterfall shows both kinds of row.
    for (std::size_t i = 0; i < layers.size(); i += 2) {
        WaveformLayer& l = layers[i];
        std::vector<float> spectral(576, 0.0f);
        for (int c = 0; c < 96; ++c) {
            // The column picks a stroke in proportion, which stays in range because c is below 96.
            // Cells are stored band by band, 96 columns each, the order waterfallShapes reads. The
            // gain falls from 1.1 in band 0 to 0.45 in band 5.
            const float a = l.strokes[std::size_t(c) * l.strokes.size() / 96].amplitude;
            for (int b = 0; b < 6; ++b)
                spectral[std::size_t(b * 96 + c)] =
                    std::clamp(a * (1.1f - 0.13f * b) + 0.1f * std::sin(c * 0.4f + b), 0.0f, 1.0f);
        }
        l.spectral = std::move(spectral);
    }
    juice = std::make_unique<LeafJuice>(start);
    feel = std::make_unique<CursorFeel>();
    grassTables = std::make_unique<GrassTableCache>();
}

namespace {

// The synthetic scene's own spectrum: a sweep across the wall's columns, and waterfall bands fed
// along a row that fills up to the cursor every eight seconds, so both scenes show without a take.
class SyntheticSteps : public SimulationSteps {
public:
    SyntheticSteps(SceneSimulations sims, Sources sources, double now, double cursor)
        : SimulationSteps(sims, std::move(sources)), now_(now), cursor_(cursor)
    {}

    // Negative sines are cut to 0 before the power, since an even exponent would turn each trough
    // into a second crest. The power keeps the peaks narrow: a sine of 1 gives 0.7, a sine of 0.9
    // only about 0.06. Crests lie about 14 columns apart and drift with time.
    void wall(double dt) override
    {
        std::vector<float> levels(std::size_t(sims_.wall.columns));
        for (std::size_t c = 0; c < levels.size(); ++c)
            levels[c] = float(0.7 * std::pow(std::max(std::sin(now_ * 1.3 + double(c) * 0.45), 0.0), 24.0));
        sims_.wall.hit(levels);
        sims_.wall.tick(dt);
    }

    // The band levels swing between 0.15 and 0.95, each band a little out of phase with the next.
    // The feed position restarts at 0 every eight seconds: two seconds in, with the cursor at 0.5,
    // it is 0.125.
    void waterfall(std::optional<double>, double dt) override
    {
        std::vector<float> bands(6);
        for (int b = 0; b < 6; ++b)
            bands[std::size_t(b)] = float(0.55 + 0.4 * std::sin(now_ * 2.3 + b * 0.9));
        sims_.waterfall.feed(bands, cursor_ * std::fmod(now_, 8.0) / 8.0);
        sims_.waterfall.decay(dt);
    }

private:
    double now_;
    double cursor_;
};

} // namespace

// The source callbacks capture `this` and read the layers when called, so they see the current
// takes. SyntheticSteps is rebuilt each frame because it holds that frame's time and cursor.
void SyntheticScene::tick(double now, double cursor, WaveformStyle style, double zoomX)
{
    SimulationSteps::Sources sources;
    sources.columnPeaks = [this](int count, std::vector<float>& peaks) {
        for (std::size_t i = 0; i < layers.size(); ++i)
            accumulateColumnPeaks(layers[i], count, peaks, double(totalSamples), &layers[i].strokes.peaks());
    };
    sources.inkBands = [this] {
        std::vector<sim::InkEngine::Band> inkBands;
        const auto& colours = overdubPalette();
        for (std::size_t i = 0; i < layers.size(); ++i) {
            sim::InkEngine::Band b;
            b.strokes = layers[i].strokes.amplitudes();
            b.owner = layers[i].strokes.owner();
            const Rgba c = colours[i % colours.size()];
            b.red = float(c.red), b.green = float(c.green), b.blue = float(c.blue);
            // Fractions of the whole tape: the second take of scene M, from 12 to 72 s of 120,
            // gets 0.1 to 0.6.
            b.startFrac = double(layers[i].startSample) / double(totalSamples);
            b.endFrac = double(layers[i].startSample + layers[i].lengthSamples) / double(totalSamples);
            b.laneY = sim::InkEngine::laneY(int(i));
            inkBands.push_back(std::move(b));
        }
        return inkBands;
    };
    // The order matters: bees and ships share one type, so swapping them would still compile.
    SyntheticSteps steps(SceneSimulations{wake, field, bees, ships, trail, gnats, birds, ink, wall, waterfall},
                         std::move(sources), now, cursor);

    FrameInputs in;
    in.vibe = vibeOf(style);
    in.cursor = cursor;
    in.timelineFrames = totalSamples;
    in.sampleRate = kRate;
    in.cursorMoving = true;
    // The camera holds the scene's zoom, centred on the cursor.
    camera.zoomX = camera.zoomXTarget = zoomX;
    camera.userZoomed = true;
    camera.camX = std::clamp(cursor, camera.halfSpan(), 1.0 - camera.halfSpan());
    frameTick.run(now, in, camera, steps);
}

// Runs whole frames only and leaves the remainder for the next call: asked to go 0.1 s ahead, it
// runs two frames and stops about 0.017 s short. A time at or before the clock does nothing. The
// leaf engine is prepared after each tick, with the same clock.
void SyntheticScene::runTo(double now, double cursor, WaveformStyle style, double zoomX)
{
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
    s.grassTables = grassTables.get();
    s.birdSwarm = &birds;
    s.blockWall = &wall;
    s.waterfall = &waterfall;
    s.inkEngine = &ink;
    s.zoomX = zoomX;
    // A zoom below 1 counts as 1 here, so the half span never exceeds 0.5 and the clamp's bounds
    // cannot cross. At zoom 4 with the cursor at 0.05 the half span is 0.125, so the centre is
    // 0.125 and the view starts at the tape's start.
    const double halfSpan = 0.5 / std::max(zoomX, 1.0);
    s.zoomCenter = std::clamp(cursor, halfSpan, 1 - halfSpan);
    s.loopStartFrac = 0.2;
    s.loopEndFrac = 0.45;
    return s;
}

// The first match in kAllSorvVibes wins; a style no vibe draws with falls back to sorv.
SorvVibe vibeOf(WaveformStyle style)
{
    for (SorvVibe v : kAllSorvVibes)
        if (styleOf(v) == style)
            return v;
    return SorvVibe::sorv;
}

// On an unknown size `out` keeps its value, so a caller's default survives a false result.
bool parseSceneSize(const std::string& t, SceneSize& out)
{
    if (t == "S" || t == "s")
        out = SceneSize::S;
    else if (t == "M" || t == "m")
        out = SceneSize::M;
    else if (t == "L" || t == "l")
        out = SceneSize::L;
    else if (t == "M5" || t == "m5")
        out = SceneSize::M5;
    else if (t == "M30" || t == "m30")
        out = SceneSize::M30;
    else
        return false;
    return true;
}

// Matches the exact name, case included, and leaves `out` alone when nothing matches.
bool parseStyle(const std::string& t, WaveformStyle& out)
{
    for (const WaveformStyle style : kAllWaveformStyles)
        if (t == styleName(style)) {
            out = style;
            return true;
        }
    return false;
}

} // namespace sorv
