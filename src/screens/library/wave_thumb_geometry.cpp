/*
 * Turns bar levels into rectangles and lines for a thumbnail of w by h units. waveThumbShapes puts
 * the midline down first, then hands the same vector to laneRows, or to singleRow when there are
 * no lanes; later shapes are painted over earlier ones, so the order of the appends matters.
 * singleRow takes its groups of bins from waveThumbSeams, for the scaling and the bands alike.
 */
#include "screens/library/wave_thumb_geometry.h"

#include <algorithm>
#include <cmath>

namespace sorv {

namespace {

using Role = WaveThumbShape::Role;

// std::clamp hands a NaN back unchanged, so callers filter their values first.
double clamp01(double v)
{
    return std::clamp(v, 0.0, 1.0);
}

// The gain that brings a peak to full height, held at 20 so near silence stays low: 0.5 gives 2,
// while 0.01 gives 20 and reaches only 0.2.
float scaleFor(float m)
{
    return m >= 0.05f ? 1.0f / m : 20.0f;
}

double finiteOrZero(double v)
{
    return std::isfinite(v) ? v : 0.0;
}

void singleRow(const WaveThumbInput& in, double w, double h, std::vector<WaveThumbShape>& out)
{
    const int n = int(in.bins.size());
    if (n == 0)
        return;
    const std::vector<int> seams = waveThumbSeams(in.sections, n);
    const double progress = finiteOrZero(in.progress);
    const double p = clamp01(progress) * w;

    std::vector<float> scale(std::size_t(n), 1.0f);
    if (!in.normalizePerSection) {
        const float m = *std::max_element(in.bins.begin(), in.bins.end());
        std::fill(scale.begin(), scale.end(), scaleFor(m));
    } else {
        // The seams rise from 0 to n, so each bin lies in exactly one section and takes that
        // section's gain.
        for (std::size_t k = 0; k + 1 < seams.size(); ++k) {
            float m = 0.0f;
            for (int i = seams[k]; i < seams[k + 1]; ++i)
                m = std::max(m, in.bins[std::size_t(i)]);
            for (int i = seams[k]; i < seams[k + 1]; ++i)
                scale[std::size_t(i)] = scaleFor(m);
        }
    }

    const double bw = w / n;
    // Odd k picks the second, fourth and later even sections: seams 0, 4, 8, 10 give one band,
    // over bins 4 to 8. Pushed before the bars, it lies behind them.
    for (std::size_t k = 1; k + 1 < seams.size(); k += 2)
        out.push_back({Role::band, QRectF(seams[k] * bw, 0, (seams[k + 1] - seams[k]) * bw, h), {}});

    for (int i = 0; i < n; ++i) {
        const double a = 0.46 * h * double(scale[std::size_t(i)] * in.bins[std::size_t(i)]);
        // Written as a negated test so that a NaN height is skipped too.
        if (!(a > 0.25))
            continue;
        const double x = bw * i;
        // With no progress p is 0 and the first bar's x equals it; the second test keeps that bar
        // unplayed.
        const Role role = x <= p && progress > 0 ? Role::played : Role::unplayed;
        out.push_back({role, QRectF(x, h / 2 - a, std::max(bw - 0.5, 0.7), 2 * a), {}});
    }

    if (in.showSeams) {
        for (double s : in.sections) {
            if (!std::isfinite(s))
                continue;
            const double x = clamp01(s) * w;
            out.push_back({Role::seam, {}, QLineF(x, 0, x, h)});
        }
    }
    if (progress > 0)
        out.push_back({Role::head, {}, QLineF(p, 0, p, h)});
}

void laneRows(const WaveThumbInput& in, double w, double h, std::vector<WaveThumbShape>& out)
{
    const double progress = finiteOrZero(in.progress);
    const double p = clamp01(progress) * w;
    const double lh = h / double(in.lanes.size());
    for (std::size_t i = 0; i < in.lanes.size(); ++i) {
        const QXWaveLane& lane = in.lanes[i];
        if (lane.bins.empty())
            continue;
        const double start = finiteOrZero(lane.start);
        const double x0 = clamp01(start) * w;
        // An end before the start is raised to the start, and the span below is then 1 unit, so
        // the step stays above zero.
        const double e = clamp01(std::max(start, finiteOrZero(lane.end)));
        const double span = std::max(e * w - x0, 1.0);
        const double step = span / double(lane.bins.size());
        const double barWidth = std::max(step - 0.3, 0.6);
        const float peak = *std::max_element(lane.bins.begin(), lane.bins.end());
        const double g = 0.42 * lh / std::max(double(peak), 0.05);
        const double centre = lh * (double(i) + 0.5);
        // The unplayed bars of a lane are filled before its played ones.
        std::vector<WaveThumbShape> played;
        for (std::size_t j = 0; j < lane.bins.size(); ++j) {
            // Silent bins keep a thin bar here, unlike in the single row, so a lane shows its
            // whole span.
            const double a = std::max(g * double(lane.bins[j]), 0.4);
            const double x = x0 + step * double(j);
            const QRectF r(x, centre - a, barWidth, 2 * a);
            if (progress > 0 && x <= p)
                played.push_back({Role::played, r, {}});
            else
                out.push_back({Role::unplayed, r, {}});
        }
        out.insert(out.end(), played.begin(), played.end());
    }
    if (progress > 0)
        out.push_back({Role::head, {}, QLineF(p, 0, p, h)});
}

} // namespace

std::vector<int> waveThumbSeams(const std::vector<double>& sections, int n)
{
    std::vector<int> seams{0};
    for (double s : sections) {
        if (!std::isfinite(s))
            continue;
        // Clamped before the cast, so the index fits 0 to n. With n = 10, sections 0.3, 0.32 and
        // 0.1 give 3, 3 and 1; only the first is kept, and the result is 0, 3, 10.
        const int i = int(std::clamp(std::round(s * n), 0.0, double(n)));
        if (i > seams.back())
            seams.push_back(i);
    }
    if (seams.back() < n)
        seams.push_back(n);
    return seams;
}

std::vector<WaveThumbShape> waveThumbShapes(const WaveThumbInput& input, double w, double h)
{
    std::vector<WaveThumbShape> out;
    out.push_back({Role::midline, {}, QLineF(0, h / 2, w, h / 2)});
    if (input.lanes.empty())
        singleRow(input, w, h, out);
    else
        laneRows(input, w, h, out);
    return out;
}

} // namespace sorv
