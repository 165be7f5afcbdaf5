/*
 * Draws the waterfall as one row of cells per layer, the first at the bottom, with the live row
 * above them all. A row's levels come from stored spectral data, from stroke amplitudes or from
 * the live field; fillCell turns each into a colour through waterfallRamp, brightened where
 * cursorSpot finds the playhead near. Everything is laid out unzoomed, under one transform set
 * beforehand.
 */
#include "canvas/painters/canvas_render.h"
#include "canvas/painters/scene_styles.h"
#include "canvas/scene_sim/waterfall_field.h"

#include <algorithm>
#include <cmath>

namespace sorv {

namespace {

constexpr int kCols = sim::WaterfallField::kColumns;
constexpr int kBands = sim::WaterfallField::kBands;

double lerp(double a, double b, double k)
{
    return a + (b - a) * k;
}

// Boost of a cell whose centre is at x, from the cursor having passed it by u columns.
double cursorSpot(const std::optional<double>& playhead, double x, double W, double colFrac)
{
    if (!playhead)
        return 0.0;
    // Positive once the playhead has passed the cell's centre. The floor keeps very narrow columns
    // from dividing by almost nothing.
    const double u = (*playhead - x / W) / std::max(colFrac, 0.0001);
    if (u > -0.6 && u < 0.6)
        return 1.0;
    // The glow trails behind the playhead, fading in a straight line: 1 at 0.6 columns, 0.5 at
    // 1.55, 0 at 2.5.
    if (u >= 0.6 && u < 2.5)
        return std::max(1.0 - (u - 0.6) / 1.9, 0.0);
    return 0.0;
}

struct RowGeometry {
    double rowH;
    double cellH;
    double drawnH;
};

// Bands count from 1 at the bottom, so band 6 starts at the row's top edge. Opacity rises quickly
// at low levels: 0.03 already gives about 0.2.
void fillCell(SceneSink& sink, double x0, double rowTop, const RowGeometry& g, int b, double width, double v,
              double boost)
{
    const Rgba c = waterfallRamp(v, boost);
    const double opacity = std::min(0.15 + 0.85 * std::pow(v, 0.8), 1.0);
    sink.fillRect(QRectF(x0, rowTop + g.rowH - g.cellH * b, width, g.drawnH), toQColor(c.withOpacity(opacity)));
}

} // namespace

// Two straight blends, blue to gold up to 0.85 and gold to white above it, meeting at the same
// colour so there is no jump. The gain `g` is applied afterwards and each channel is cut off at 1.
Rgba waterfallRamp(double v, double g)
{
    double r, gr, b;
    if (v <= 0.85) {
        const double k = v / 0.85;
        r = lerp(0.16, 0.84, k);
        gr = lerp(0.47, 0.65, k);
        b = lerp(0.98, 0.18, k);
    } else {
        const double k = (std::min(v, 1.0) - 0.85) / 0.15;
        r = lerp(0.84, 1.0, k);
        gr = lerp(0.65, 1.0, k);
        b = lerp(0.18, 1.0, k);
    }
    return Rgba::rgb(std::min(r * g, 1.0), std::min(gr * g, 1.0), std::min(b * g, 1.0));
}

// waterfallShapes indexes the spectral data directly once this holds; a layer that fails is drawn
// from its strokes.
bool hasFullSpectral(const WaveformLayer& layer)
{
    return layer.spectral && layer.spectral->size() >= std::size_t(sim::WaterfallField::kCells);
}

void waterfallShapes(SceneSink& sink, const BrushWaveformState& s, double)
{
    const double W = s.width, H = s.height;
    if (!(W > 1.0) || !(H > 1.0))
        return;
    const sim::WaterfallField* field = s.waterfall;
    const bool live = field && field->activeHasContent && field->active.size() >= std::size_t(kCols * kBands) &&
        field->colPop.size() >= std::size_t(kCols);
    const int n = int(s.layers.size()) + (live ? 1 : 0);
    if (n < 1)
        return;

    const double bandH = s.verticalMargin * H;
    const double top0 = (H - bandH) / 2.0;
    const double bottom = top0 + 0.92 * bandH;
    const double top = top0 + 0.06 * bandH;
    // The rows share 0.86 of the band, less a gap of 2 each. In a band 200 high, 12 rows come out
    // about 12.3 high, while 7 would be 22.6 and are held at 16.
    const double rowH = std::clamp((bottom - top) / n - 2.0, 4.0, 16.0);
    const double rowStep = rowH + 2.0;
    const RowGeometry geo{rowH, rowH / 6.0, std::max(rowH / 6.0 - 0.4, 0.8)};
    const double total = double(std::max<std::int64_t>(s.totalSamples, 1));

    const SceneScope guard(sink);
    const double innerW = std::max(W - 2.0 * s.edgePad, 1.0);
    // Shift first, then scale: the point at zoomCenter and zoomCenterY lands in the middle of the
    // view at any zoom.
    sink.translate(s.edgePad + innerW * (0.5 - s.zoomCenter * s.zoomX), H * (0.5 - s.zoomX * s.zoomCenterY));
    sink.scale(s.zoomX * innerW / W, s.zoomX);

    for (std::size_t i = 0; i < s.layers.size(); ++i) {
        const WaveformLayer& l = s.layers[i];
        const double st = double(l.startSample) / total;
        const double e = std::min(double(l.startSample + l.lengthSamples) / total, 1.0);
        // A take counts as at least a thousandth of the tape wide, yet is still skipped when that
        // comes to half a unit or less. Skipped takes keep their row, since the row follows from
        // the index.
        const double spanW = std::max(e, st + 0.001) * W - st * W;
        if (!(spanW > 0.5))
            continue;
        const double rowTop = bottom - rowStep * double(i + 1);
        const double colW = spanW / kCols, colFrac = colW / W;
        const bool spectral = hasFullSpectral(l);
        const std::size_t m = l.strokes.size();
        if (!spectral && m == 0)
            continue;
        const double peak = strokePeak(l.strokes);
        for (int c = 0; c < kCols; ++c) {
            const double x0 = st * W + colW * c;
            const double g = 1.0 + 0.22 * cursorSpot(s.playhead, x0 + colW / 2.0, W, colFrac);
            double flat = 0.0;
            if (!spectral) {
                // Without spectral data all the bands of a column share one stroke's level. `m -
                // 1` cannot wrap, as layers without strokes were skipped above.
                const std::size_t k = std::min(std::size_t(double(c) / kCols * double(m)), m - 1);
                flat = std::min(double(l.strokes[k].amplitude) / peak, 1.0);
            }
            for (int b = 1; b <= kBands; ++b) {
                const double v = spectral ? double((*l.spectral)[std::size_t((b - 1) * kCols + c)]) : flat;
                if (v > 0.03)
                    fillCell(sink, x0, rowTop, geo, b, colW + 0.5, v, g);
            }
        }
    }

    // The live row spans the whole tape width. Cursor and pop add up: with both at 1 the gain is
    // 1.47.
    if (live && W > 0.5) {
        const double rowTop = bottom - rowStep * double(s.layers.size() + 1);
        const double colW = W / kCols, colFrac = colW / W;
        for (int c = 0; c < kCols; ++c) {
            const double x0 = colW * c;
            const double pop = field->colPop[std::size_t(c)];
            const double g =
                1.0 + std::max(0.22 * cursorSpot(s.playhead, x0 + colW / 2.0, W, colFrac) + 0.25 * pop, 0.0);
            for (int b = 1; b <= kBands; ++b) {
                const double v = field->active[std::size_t((b - 1) * kCols + c)];
                if (v > 0.03)
                    fillCell(sink, x0, rowTop, geo, b, colW + 0.5, v, g);
            }
            // Painted after the cells, so the white flash covers the column's full row height,
            // gaps included.
            if (pop > 0.01)
                sink.fillRect(QRectF(x0, rowTop, colW + 0.5, rowH), QColor::fromRgbF(1, 1, 1, float(0.12 * pop)));
        }
    }
}

} // namespace sorv
