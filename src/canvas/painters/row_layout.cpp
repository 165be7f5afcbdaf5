/*
 * Places each take on the lowest row where it overlaps nothing placed before it, so the order of
 * the layers affects the result, and derives the rows' size and position from their count. Takes
 * with a position of their own occupy no row.
 */
#include "canvas/painters/row_layout.h"

#include <algorithm>
#include <cstdint>

namespace sorv {

namespace {
struct Span {
    std::int64_t lo, hi;
};
} // namespace

RowLayout rowLayout(const std::vector<WaveformLayer>& layers, const WaveformLayer* liveLayer, bool liveHasExplicitY)
{
    RowLayout out;
    out.assignments.reserve(layers.size());
    std::vector<std::vector<Span>> rows;
    for (const WaveformLayer& layer : layers) {
        if (layer.explicitY) {
            out.assignments.push_back({0, true});
            continue;
        }
        const Span s{layer.startSample, layer.startSample + layer.lengthSamples};
        int chosen = -1;
        for (std::size_t r = 0; r < rows.size() && chosen < 0; ++r) {
            // Spans are half-open, so takes [0, 100), [50, 150) and [100, 200) get rows 0, 1 and
            // 0.
            const bool clash =
                std::any_of(rows[r].begin(), rows[r].end(), [&](const Span& o) { return s.lo < o.hi && o.lo < s.hi; });
            if (!clash)
                chosen = int(r);
        }
        if (chosen < 0) {
            rows.emplace_back();
            chosen = int(rows.size()) - 1;
        }
        rows[std::size_t(chosen)].push_back(s);
        out.assignments.push_back({chosen, false});
    }
    if (liveLayer && !liveHasExplicitY)
        out.liveRow = int(rows.size());
    out.rowCount = std::max(int(rows.size()) + (out.liveRow ? 1 : 0), 1);
    return out;
}

RowMetrics rowHeight(int rowCount, double height, double verticalMargin, double stepRatio, double maxLayerAmplitude)
{
    const double m = double(std::max(rowCount, 1) - 1);
    RowMetrics r;
    // Unless capped, step × m + 2 × amplitude fills the margin's share of the height: 3 rows,
    // height 200, margin 0.9 and ratio 1.5 give 180 / 5 = 36.
    r.amplitude = std::min(verticalMargin * height / (stepRatio * m + 2.0), maxLayerAmplitude * height);
    r.step = stepRatio * r.amplitude;
    r.firstRowY = height / 2.0 + r.step * m / 2.0;
    return r;
}

} // namespace sorv
