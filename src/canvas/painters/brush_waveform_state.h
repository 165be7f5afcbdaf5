#pragma once

// The canvas's state for one drawing: what the owner hands BrushWaveformView, copied into a
// plain value so that every painter is a function of (painter, state, time) and can draw into
// a QImage with no window. The simulations are borrowed; painters only read them, except the
// leaf-pop engine and the cursor feel, whose per-frame bookkeeping the painters write back, and
// the plain painter's meadow tables and the scenes' take peaks, which they keep up to date.

#include "look/palette.h"
#include "look/rgba.h"
#include "look/sorv_vibe.h"
#include "store/model/waveform_layer.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace sorv::sim {
class WakeField;
class ParticleField;
class BeeSwarm;
class GnatSwarm;
class ShipPuffTrail;
class InkEngine;
class BirdSwarm;
class BlockWall;
class WaterfallField;
} // namespace sorv::sim

namespace sorv {

class LeafJuice;
class CursorFeel;
class GrassTableCache;
class Starfield;

struct BrushWaveformState {
    static constexpr double edgePad = 10.0;

    // Size of the canvas in points.
    double width = 0.0;
    double height = 0.0;

    // Content.
    std::vector<WaveformLayer> layers;
    std::optional<WaveformLayer> liveLayer;
    std::int64_t totalSamples = 0;
    std::optional<double> playhead;
    std::optional<double> overdubMarker;
    Rgba baseColor = Rgba::white(1.0);
    // The scenes' foam (puffs, pollen): the picked take colour, else the vibe's foam.
    Rgba foam = Palette::sorv().foam;
    WaveformStyle style = WaveformStyle::watercolor;
    double windBias = 0.0;

    // Simulations: owned and stepped by the owner.
    const sim::WakeField* wakeField = nullptr;
    const sim::ParticleField* particleField = nullptr;
    CursorFeel* cursorFeel = nullptr;
    bool cameraFollows = false;
    LeafJuice* leafJuice = nullptr;
    const sim::BeeSwarm* beeSwarm = nullptr;
    const sim::BeeSwarm* sorvShipSwarm = nullptr;
    const sim::ShipPuffTrail* shipPuffTrail = nullptr;
    const Starfield* starfield = nullptr;
    const sim::BirdSwarm* birdSwarm = nullptr;
    const sim::InkEngine* inkEngine = nullptr;
    const sim::GnatSwarm* gnatSwarm = nullptr;
    const sim::BlockWall* blockWall = nullptr;
    const sim::WaterfallField* waterfall = nullptr;
    // Where paintMain keeps the meadow's blade tables from frame to frame (optional: without,
    // each frame works them out afresh). One drawing at a time per cache.
    GrassTableCache* grassTables = nullptr;

    // Camera.
    double zoomX = 1.0;
    double zoomY = 1.0;
    double zoomCenter = 0.5;
    double zoomCenterY = 0.5;
    bool zoomInteracting = false;

    // Live state.
    std::optional<double> liveExplicitY;
    std::optional<double> paintCursorY;
    double paintCursorLevel = 0.0;
    std::optional<Rgba> liveColorOverride;
    std::optional<double> loopStartFrac;
    std::optional<double> loopEndFrac;
    double scrubMovementThreshold = 4.0;

    // Tuning values.
    double cursorWakeStrength = 0.55;
    double pullPixelMultiplier = 1.0;
    double cursorWakeHeight = 0.0;
    double wakeWobblePoints = 0.0;
    double wakeWobbleFreq = 0.12;
    double portraitMotionBoost = 1.0;
    bool seaweedBend = true;
    double seaweedLowerControlFraction = 0.3;
    double seaweedUpperControlFraction = 0.85;
    double seaweedLowerBend = 0.08;
    double seaweedUpperBend = 0.85;
    double ambientFlowPoints = 7.0;
    double ambientFlowColScale = 0.14;
    double ambientFlowTimeRate = 0.6;
    double grainStrength = 0.0;
    int grainDotCount = 800;
    double maxLayerAmplitude = 1.0 / 6.0;
    double stepRatio = 0.25;
    double verticalMargin = 1.0 / 3.0;
    double baseAlpha = 0.68;
    double snapshotAlphaStart = 0.3;
    double snapshotAlphaStep = 0.06;
    double snapshotAlphaMax = 0.55;
    double liveAlpha = 0.85;
    double dryingDuration = 4.0;
    double wetLightness = 0.35;
    double wetAmplitudeFloor = 0.0;
    double alphaCurveOffset = 0.28;
    double alphaCurveScale = 0.72;
    double triangleBaseScale = 1.9;
    int triangleStride = 3;
    double triangleMinBaseHalf = 2.0;
    double triangleMinBaseHalfPortrait = 6.0;
    double triangleHeightRatio = 0.055;
    double angleDeviation = 0.15;

    // Environment.
    bool reduceMotion = false;
    double displayScale = 1.0;

    // Leaves, blades and scene items wholly outside the view are skipped; turning this off
    // draws them anyway, which must give the same picture.
    bool cullOffscreen = true;

    // The usable timeline width w = max(W − 2·edgePad, 1).
    double timelineWidth() const;
    // x of a timeline fraction in view points.
    double xForFrac(double f) const;
    // y of a vertical fraction in view points.
    double yForFrac(double v) const;
    // Centre line of the row after the highest row in use (committed layers only).
    double nextRowMidY(double w, double h) const;
    double strokeWetness(int i, int n, double createdAt, double now, double span) const;
    double layerAlpha(int k, double wetness) const;
    // The cursor position: the playhead, else the overdub marker.
    std::optional<double> cursorFrac() const;
    // The colour the next committed layer will get (the live take and the cursor wear it).
    Rgba nextLayerColor() const;
};

// The integers lo…hi − 1 ordered by keys[index], ties in ascending index order.
std::vector<int> indicesByKey(int lo, int hi, const std::vector<double>& keys);

// The largest stroke amplitude, at least 0.05, in 32-bit floats.
double strokePeak(const StrokeArray& strokes);

} // namespace sorv
