#include "store/model/stroke_peaks.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

namespace sorv {

namespace {

// The larger of two amplitudes; one that is not a number is passed over.
float higher(float a, float b)
{
    return b > a || std::isnan(a) ? b : a;
}

// The column a stroke of a take falls into, as the columns' peaks have always placed it.
struct ColumnOf {
    double start, end, denominator, count;
    int last;

    int operator()(std::size_t i) const
    {
        const double p = start + (end - start) * double(i) / denominator;
        const double c = std::trunc(p * count);
        return !(c >= 0.0) ? 0 : (c >= double(last) ? last : int(c));
    }
};

// The last stroke from `first` on in first's column. A stroke's column only grows (or only falls)
// along the take, so a column's strokes are one run: gallop out from `first`, then halve.
std::size_t lastInColumn(const ColumnOf& column, std::size_t first, std::size_t n)
{
    const int c = column(first);
    std::size_t in = first, out = n; // column(in) == c; out == n or column(out) != c
    for (std::size_t step = 1; in + step < n; step *= 2) {
        if (column(in + step) != c) {
            out = in + step;
            break;
        }
        in += step;
    }
    while (out - in > 1) {
        const std::size_t mid = in + (out - in) / 2;
        (column(mid) == c ? in : out) = mid;
    }
    return in;
}

} // namespace

StrokePeaks::StrokePeaks(const StrokeArray& strokes) : stamp_(strokes.stamp())
{
    if (strokes.empty())
        return;
    const std::span<const float> amplitudes = strokes.amplitudes();
    levels_.emplace_back(amplitudes.begin(), amplitudes.end());
    while (levels_.back().size() > 1) {
        const std::vector<float>& below = levels_.back();
        std::vector<float> above((below.size() + 1) / 2);
        for (std::size_t j = 0; j < above.size(); ++j)
            above[j] = 2 * j + 1 < below.size() ? higher(below[2 * j], below[2 * j + 1]) : below[2 * j];
        levels_.push_back(std::move(above));
    }
}

float StrokePeaks::highest(std::size_t first, std::size_t last) const
{
    float m = std::numeric_limits<float>::quiet_NaN();
    // [l, r) on each level: the odd ends taken alone, the pairs between them from the level above.
    std::size_t l = first, r = last + 1;
    for (std::size_t k = 0; l < r; ++k, l /= 2, r /= 2) {
        const std::vector<float>& level = levels_[k];
        if (l % 2 == 1)
            m = higher(m, level[l++]);
        if (r % 2 == 1)
            m = higher(m, level[--r]);
    }
    return m;
}

void accumulateColumnPeaks(const WaveformLayer& layer, int columnCount, std::vector<float>& peaks, double totalSamples,
                           const StrokePeaks* index)
{
    const std::size_t n = layer.strokes.size();
    if (n == 0 || !(totalSamples > 0.0) || columnCount < 1 || peaks.size() < std::size_t(columnCount))
        return;
    if (index && !index->isOf(layer.strokes))
        index = nullptr;
    const double s = double(layer.startSample) / totalSamples;
    const double e = std::min(double(layer.startSample + layer.lengthSamples) / totalSamples, 1.0);
    const ColumnOf column{s, e, double(std::max<std::size_t>(n, 2) - 1), double(columnCount), columnCount - 1};
    for (std::size_t first = 0; first < n;) {
        const std::size_t last = lastInColumn(column, first, n);
        float a = std::numeric_limits<float>::quiet_NaN();
        if (index) {
            a = index->highest(first, last);
        } else {
            for (std::size_t i = first; i <= last; ++i)
                a = higher(a, layer.strokes[i].amplitude);
        }
        float& peak = peaks[std::size_t(column(first))];
        if (a > peak)
            peak = a;
        first = last + 1;
    }
}

} // namespace sorv
