#pragma once

// What the scenes that draw alone instead of the layer rows share: drive (night road, ridges
// and birds), wall (brick columns) and waterfall (a spectrogram row per take); their painters
// and shape functions are declared with the others in canvas_render.h. Each draws through a
// scene sink in item coordinates, laid out in a band of verticalMargin × the height, centred
// vertically. The band places a scene; it does not bound it: spikes, falling bricks and a tall
// stack of rows may reach past it.

#include "canvas/painters/brush_waveform_state.h"
#include "canvas/painters/scene_sink.h"
#include "look/rgba.h"

namespace sorv {

// Moves the sink's origin to the top of the scene's band (verticalMargin × the height,
// centred). Returns the band's height, or 0 when the band or the canvas is too small to draw
// in (the translation is made either way). Callers hold a SceneScope, so the loop markers and
// the cursor drawn next use the canvas's own coordinates.
inline double enterSceneBand(SceneSink& sink, const BrushWaveformState& s)
{
    const double bandH = s.verticalMargin * s.height;
    sink.translate(0, (s.height - bandH) / 2.0);
    if (!(s.width > 1.0) || !(bandH > 1.0))
        return 0.0;
    return bandH;
}

namespace sim {
class BirdSwarm;
}

// The birds of `swarm` in a band of width × height whose top is the sink's origin.
void birdShapes(SceneSink& sink, const sim::BirdSwarm* swarm, double width, double height, const Rgba& color);

// The waterfall's colour ramp of a level v (deep blue, amber, white), each channel multiplied
// by the boost g and limited to 1; opaque.
Rgba waterfallRamp(double v, double g);
// The layer carries a whole stored spectral row (576 values). A shorter one (a hand-edited
// sketch) is never read; the row is drawn from the stroke amplitudes instead.
bool hasFullSpectral(const WaveformLayer& layer);

} // namespace sorv
