/*
 * Derives drawing values from the plain state: fractions to view points, the next row's line, and
 * each stroke's wetness, opacity and colour. Nothing is cached, so a result follows the fields as
 * they stand at the call.
 */
#include "canvas/painters/brush_waveform_state.h"

#include "canvas/painters/row_layout.h"
#include "look/palette.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace sorv {

double BrushWaveformState::timelineWidth() const
{
    return std::max(width - 2.0 * edgePad, 1.0);
}

double BrushWaveformState::xForFrac(double f) const
{
    // The zoom centre lands in the middle of the padded width. With width 320, zoom 2 and centre
    // 0.5, fraction 0.75 gives 10 + 300 * 1.0 = 310.
    return edgePad + timelineWidth() * ((f - zoomCenter) * zoomX + 0.5);
}

double BrushWaveformState::yForFrac(double v) const
{
    return height * ((v - zoomCenterY) * zoomY + 0.5);
}

double BrushWaveformState::nextRowMidY(double, double h) const
{
    const RowLayout layout = rowLayout(layers, nullptr, false);
    int m = -1;
    for (const RowAssignment& a : layout.assignments)
        if (!a.explicitPosition)
            m = std::max(m, a.row);
    // m is the highest automatic row, or -1 when there is none; m + 2 rows are measured so the new
    // one is counted. Explicitly placed layers take no row, and the width is unused.
    const RowMetrics rm = rowHeight(m + 2, h, verticalMargin, stepRatio, maxLayerAmplitude);
    return rm.firstRowY - rm.step * double(m + 1);
}

double BrushWaveformState::strokeWetness(int i, int n, double createdAt, double now, double span) const
{
    const double d = dryingDuration;
    if (!(d > 0.0) || n < 1)
        return 0.0;
    // Spreads the strokes over the span, the last at createdAt and the first a span earlier. With
    // n 5, i 2 and span 2 the stroke dates from 1 s before createdAt; at age 2 of 4 its wetness is
    // 0.5 cubed, 0.125.
    const double date = createdAt - span * (1.0 - double(i) / double(std::max(n, 2) - 1));
    const double age = now - date;
    if (age <= 0.0)
        return 1.0;
    if (age >= d)
        return 0.0;
    const double k = 1.0 - age / d;
    return k * k * k;
}

double BrushWaveformState::layerAlpha(int k, double t) const
{
    // With the defaults, layers 1, 3 and 6 get 0.3, 0.42 and the cap of 0.55.
    const double a =
        k == 0 ? baseAlpha : std::min(snapshotAlphaMax, snapshotAlphaStart + snapshotAlphaStep * double(k - 1));
    return a + (liveAlpha - a) * t;
}

std::optional<double> BrushWaveformState::cursorFrac() const
{
    return playhead ? playhead : overdubMarker;
}

Rgba BrushWaveformState::nextLayerColor() const
{
    if (liveColorOverride)
        return *liveColorOverride;
    // The first layer wears the base colour, so the second takes palette entry 0; entries repeat
    // after five.
    if (style != WaveformStyle::grass && !layers.empty())
        return overdubPalette()[(layers.size() - 1) % 5];
    return baseColor;
}

std::vector<int> indicesByKey(int lo, int hi, const std::vector<double>& keys)
{
    std::vector<int> idx(std::size_t(std::max(hi - lo, 0)));
    std::iota(idx.begin(), idx.end(), lo);
    // Keys are looked up by the index itself, so keys must reach hi - 1, and a NaN key would break
    // the sort's ordering.
    std::stable_sort(idx.begin(), idx.end(), [&](int a, int b) { return keys[std::size_t(a)] < keys[std::size_t(b)]; });
    return idx;
}

double strokePeak(const StrokeArray& strokes)
{
    return double(std::max(0.05f, strokes.range().highest));
}

} // namespace sorv
