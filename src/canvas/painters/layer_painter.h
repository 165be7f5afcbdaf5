#pragma once

// The per-layer painters of the row styles: calm silhouettes, watercolor leaves (with the
// leaf-pop engine's pops, reveal wave, ripple glint and tip flashes) and grass blades (in
// grass_blades.h), plus the paper grain. Each layer painter works its shapes out once and hands
// them to a sink (shape_sink.h), so the same shapes can be filled, recorded or turned into
// triangles. All coordinates are timeline space: x from 0 to the canvas width spans the whole
// tape; the painter's transform maps it to the screen.

#include "canvas/painters/brush_waveform_state.h"

#include <utility>
#include <vector>

class QPainter;

namespace sorv {

class ShapeSink;
struct GrassTables;

// One entry of the frame's draw list.
struct DrawItem {
    const WaveformLayer* layer = nullptr;
    int idx = 0;
    Rgba color;
    double midY = 0.0;
    bool live = false;
};

// The frame values every layer of one drawing shares.
struct LayerFrame {
    double amplitude = 0.0; // row amplitude
    double tx = 0.0, ty = 0.0, sx = 1.0, sy = 1.0; // the transform already on the painter
    double now = 0.0;
    LeafJuice* leafJuice = nullptr; // watercolor with Reduce Motion off only
    double waveStart = 0.0;
};

// One of `count` parts of a layer's shapes, so one long layer can be worked out on several
// threads: the parts in index order give the whole layer's shapes in paint order. Watercolor
// and grass cut their leaves and blades into runs of about equal length; a calm layer is whole
// in part 0 (its other parts are empty). The live watercolor take with leaf pops is whole only.
struct ShapePart {
    int index = 0, count = 1;
    // This part's share [first, second) of the range [lo, hi).
    std::pair<int, int> of(int lo, int hi) const;
};

// The shapes of one layer, in paint order, handed to `sink` (the style's own kind below).
// `grass`: the layer's tables, prepared (grass only; optional; grass_blades.h).
void layerShapes(ShapeSink& sink, const BrushWaveformState& s, const DrawItem& item, const LayerFrame& f,
                 ShapePart part = {}, const GrassTables* grass = nullptr);
void calmShapes(ShapeSink& sink, const BrushWaveformState& s, const DrawItem& item, const LayerFrame& f,
                ShapePart part = {});
void watercolorShapes(ShapeSink& sink, const BrushWaveformState& s, const DrawItem& item, const LayerFrame& f,
                      ShapePart part = {});
// One layer's shapes filled into `p` as they come, through a CoverageSink (`grass` as for
// layerShapes).
void paintLayer(QPainter& p, const BrushWaveformState& s, const DrawItem& item, const LayerFrame& f,
                const GrassTables* grass = nullptr);
// Untransformed painter.
void paintGrain(QPainter& p, const BrushWaveformState& s);

// Where a layer's shapes crowd so that `under` of them lie under any one (slots under a leaf,
// blades across a blade's width), past `enough` more of them can't show: they pile up to the
// same colour. The painters then draw every n-th only, keeping `enough` under each: n is
// ⌊under / enough⌋ here, 0 when they don't crowd. A short take never crowds so, and a long one
// costs about what a short one does.
int crowdThinning(double under, double enough);

// Number of leaf slots of a watercolor layer. A stored sample rate outside the range of real
// audio (below 1000 Hz, above 1 MHz, or not a number) would turn lengthSamples into an absurd
// duration, so such a layer is counted by its strokes as a very short take is.
int watercolorSlotCount(const WaveformLayer& layer, int stride);

} // namespace sorv
