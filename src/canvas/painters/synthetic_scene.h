#pragma once

// A reproducible scene for rendering the canvas without the app: synthetic takes over a tape,
// every simulation of the canvas, and a frame tick that steps them as the recording screen
// does. Used by sorv-render, the benchmarks and the painter tests.

#include "canvas/painters/brush_waveform_state.h"
#include "canvas/painters/cursor_feel.h"
#include "canvas/painters/grass_table_cache.h"
#include "canvas/frame_tick/frame_tick.h"
#include "canvas/painters/leaf_juice.h"
#include "canvas/sim/bee_swarm.h"
#include "canvas/scene_sim/bird_swarm.h"
#include "canvas/scene_sim/block_wall.h"
#include "canvas/sim/gnat_swarm.h"
#include "canvas/sim/ink_engine.h"
#include "canvas/sim/particle_field.h"
#include "canvas/sim/ship_puff_trail.h"
#include "canvas/sim/wake_field.h"
#include "canvas/scene_sim/waterfall_field.h"
#include "canvas/painters/starfield.h"
#include "canvas/frame_tick/zoom_pan_camera.h"

#include <memory>
#include <string>

namespace sorv {

// S, M and L are sized to show every part of a frame; M5 and M30 lay scene M out over a tape of
// 5 and 30 minutes (six takes of half the tape each, strokes as dense as a recording's), to show
// what a long sketch costs.
enum class SceneSize { S, M, L, M5, M30 };

struct SyntheticScene {
    // S: 1 layer of 30 s; M: 6 layers of 60 s over 120 s; L: 12 layers of 300 s; M5 and M30: 6
    // layers of 150 s and 900 s over 300 s and 1800 s (48 kHz).
    SyntheticScene(SceneSize size, double start);

    static double referenceStart() { return 820000000.0; } // a fixed date, seconds since 2001

    // A take of `seconds` at `startSeconds` on the tape, created at `createdAt`, with 20 strokes
    // a second up to `maxStrokes`.
    static WaveformLayer makeLayer(double startSeconds, double seconds, int seed, double createdAt,
                                   int maxStrokes = 4096);

    // Steps every simulation to `now` with the cursor at `cursor`, 1/24 s per frame.
    void runTo(double now, double cursor, WaveformStyle style, double zoomX);

    // The state the view would hand its painters.
    BrushWaveformState state(WaveformStyle style, double width, double height, double zoomX, double cursor) const;

    std::vector<WaveformLayer> layers;
    std::int64_t totalSamples = 0;
    double clock = 0.0;

    sim::WakeField wake;
    sim::ParticleField field{260};
    sim::BeeSwarm bees{3};
    sim::GnatSwarm gnats{9};
    sim::BeeSwarm ships{3};
    sim::ShipPuffTrail trail{60, 3, 14, 24};
    Starfield starfield{0xC0FFEE};
    std::unique_ptr<LeafJuice> juice;
    std::unique_ptr<CursorFeel> feel;
    // The meadow's blade tables, kept between the frames painted from state().
    std::unique_ptr<GrassTableCache> grassTables;
    // The scenes that draw alone: birds from a fixed seed, a wall fed a swept synthetic
    // spectrum, a live waterfall row filled up to the cursor, and the strata paper.
    sim::BirdSwarm birds{3, 4, 0xB12D};
    sim::BlockWall wall{40, 14};
    sim::WaterfallField waterfall;
    sim::InkEngine ink{192, 108};

    // The recording screen's frame tick, stepping the simulations above.
    FrameTick frameTick;
    ZoomPanCamera camera;

private:
    void tick(double now, double cursor, WaveformStyle style, double zoomX);
};

// The vibe that draws with a style.
SorvVibe vibeOf(WaveformStyle style);

bool parseSceneSize(const std::string& text, SceneSize& out);
// A style from its name (styleName).
bool parseStyle(const std::string& text, WaveformStyle& out);

} // namespace sorv
