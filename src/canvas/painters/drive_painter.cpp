/*
 * Draws a night drive whose landscape is the recording itself. The layers' peaks are gathered into
 * one list of columns, which is used twice: smoothed into ridges along the horizon, and column by
 * column as triangles beside the road, coming nearer as the playhead advances. Shapes are painted
 * from back to front, so the order of the blocks is what puts the road over the ridges and the
 * birds over everything.
 */
#include "canvas/painters/canvas_render.h"
#include "canvas/painters/scene_styles.h"
#include "canvas/scene_sim/bird_swarm.h"
#include "store/model/stroke_peaks.h"

#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace sorv {

namespace {

// Keep this a multiple of 4: the ridges take every fourth column, and their last point must land
// on the right edge.
constexpr int kPeakColumns = 240;
constexpr Rgba kPink = Rgba::rgb(0.95, 0.20, 0.62);
constexpr Rgba kCyan = Rgba::rgb(0.30, 0.86, 0.95);

QPen pen(const Rgba& c, double width)
{
    QPen p(toQColor(c));
    p.setWidthF(width);
    return p;
}

// Rounds down, not towards zero, so negative values also land in 0 to 1: -0.25 gives 0.75.
double fract(double v)
{
    return v - std::floor(v);
}

struct Ridge {
    double heightFactor;
    // Columns averaged on each side. It must be at least 1: the ridge's last point is one past the
    // last column, and with 0 it would average nothing and divide by zero.
    int radius;
    double alpha;
};

} // namespace

void driveShapes(SceneSink& sink, const BrushWaveformState& s, double)
{
    const double W = s.width;
    const SceneScope guard(sink);
    const double bandH = enterSceneBand(sink, s);
    if (bandH <= 0.0)
        return;
    sink.setAntialiased(true);
    const double ph = s.playhead ? std::clamp(*s.playhead, 0.0, 1.0) : 0.0;

    sink.fillVerticalGradient(QRectF(0, 0, W, bandH), QColor::fromRgbF(0.06f, 0.04f, 0.16f),
                              QColor::fromRgbF(0.02f, 0.02f, 0.05f));

    std::vector<float> peaks(kPeakColumns, 0.0f);
    const double total = double(std::max<std::int64_t>(s.totalSamples, 1));
    for (std::size_t i = 0; i < s.layers.size(); ++i)
        accumulateColumnPeaks(s.layers[i], kPeakColumns, peaks, total, &s.layers[i].strokes.peaks());
    if (s.liveLayer)
        accumulateColumnPeaks(*s.liveLayer, kPeakColumns, peaks, total);

    const double horY = 0.33 * bandH;
    // Each ridge is lower, smoother and fainter than the one before and is painted over it.
    static constexpr Ridge ridges[] = {{0.22, 1, 1.0}, {0.14, 3, 0.6}, {0.09, 5, 0.3}, {0.05, 8, 0.15}};
    QPolygonF ridge;
    ridge.reserve(kPeakColumns / 4 + 3);
    for (const Ridge& r : ridges) {
        ridge.clear();
        ridge << QPointF(0, horY);
        for (int i = 0; i <= kPeakColumns; i += 4) {
            const int lo = std::max(i - r.radius, 0), hi = std::min(i + r.radius, kPeakColumns - 1);
            double sum = 0.0;
            for (int k = lo; k <= hi; ++k)
                sum += peaks[std::size_t(k)];
            // Divides by the columns really summed, so the ends aren't pulled down: at i = 0 with
            // radius 3 that is four columns, not seven.
            const double avg = sum / double(hi - lo + 1);
            ridge << QPointF(double(i) / kPeakColumns * W, horY - r.heightFactor * bandH * avg);
        }
        ridge << QPointF(W, horY);
        // Qt's antialiased fill of a long, low shape costs several milliseconds at full-HD
        // width; the fill's edge lies under the stroked outline, so it is filled aliased.
        sink.setAntialiased(false);
        // The two horizon corners are left out of the span, since the call is given the ends and
        // the base itself.
        sink.fillSilhouette(std::span<const QPointF>(ridge).subspan(1, std::size_t(ridge.size()) - 2), 0, W, horY,
                            toQColor(Rgba::black(0.55 + 0.25 * r.alpha)));
        sink.setAntialiased(true);
        sink.strokeDenseOutline(ridge, pen(kPink.withOpacity(0.85 * r.alpha), 1.2));
    }

    const double cx = W / 2.0, bottomY = 0.97 * bandH;
    const QPointF bl(cx - 0.3 * W, bottomY), tl(cx - 0.012 * W, horY), tr(cx + 0.012 * W, horY),
        br(cx + 0.3 * W, bottomY);
    const QPointF road[4] = {bl, tl, tr, br};
    sink.fillConvex(road, QColor::fromRgbF(0.04f, 0.02f, 0.08f));
    sink.strokeLine(bl, tl, pen(kCyan.withOpacity(0.85), 1.6));
    sink.strokeLine(br, tr, pen(kCyan.withOpacity(0.85), 1.6));
    sink.strokeLine(QPointF(cx, bottomY), QPointF(cx, horY), pen(kCyan.withOpacity(0.35), 1.0));

    const float f = 0.85f * float(W);
    const float fcx = float(cx), fhor = float(horY);
    const float fph = float(ph);
    // From the farthest column to the nearest, so near triangles cover far ones.
    for (int k = kPeakColumns - 1; k >= 0; --k) {
        const float peak = peaks[std::size_t(k)];
        if (!(peak > 0.02f))
            continue;
        const float colFrac = float(k) / float(kPeakColumns);
        const float d = colFrac - fph;
        // Only columns ahead of the playhead, up to 0.32 of the recording, are shown; at 6 units
        // of depth for the whole recording that is a depth of 1.92, where the fade below reaches
        // zero.
        if (d < 0.0f || d > 0.32f)
            continue;
        const float z = 6.0f * colFrac - 6.0f * fph;
        // Positions are divided by z, so a column almost at the viewer would be thrown far off the
        // canvas.
        if (z <= 0.05f)
            continue;
        // Scattered values that depend on the column alone, so a triangle keeps its side, offset
        // and height from frame to frame.
        const double h1 = fract(std::sin(78.233 * k + 12.9898) * 43758.5453);
        const double h2 = fract(std::sin(12.9898 * k + 78.233) * 43758.5453);
        // One value gives both side and distance: 0.25 and 0.75 each give u = 0.5, so X is -1.95
        // and 1.95, clear of the road's middle.
        const float u = float(h2 < 0.5 ? 2.0 * h2 : 2.0 * (h2 - 0.5));
        float X = 0.85f + 2.2f * u;
        if (h2 < 0.5)
            X = -X;
        const float hw = 0.06f + 0.1f * peak;
        // Negative is up. With a peak of 1 and h1 = 0.5 it is -0.715, which lifts the tip from the
        // ground at 0.45 to -0.265, above the horizon.
        const float hf = -0.65f * peak * (0.4f + 1.4f * float(h1));
        const QPointF pts[3] = {
            QPointF(fcx + f * X / z, fhor + f * (0.45f + hf) / z),
            QPointF(fcx + f * (X - hw) / z, fhor + f * 0.45f / z),
            QPointF(fcx + f * (X + hw) / z, fhor + f * 0.45f / z),
        };
        const float q = std::clamp(1.0f - z / 1.92f, 0.0f, 1.0f);
        const Rgba c = (k % 2 == 0 ? kCyan : kPink).withOpacity(0.25 + 0.65 * q);
        sink.strokePolygon(pts, pen(c, std::max(1.4f * q, 0.5f)));
    }

    birdShapes(sink, s.birdSwarm, W, bandH, kPink);
}

// Bird positions are fractions of the given size. A null swarm, or one without flocks, draws
// nothing.
void birdShapes(SceneSink& sink, const sim::BirdSwarm* swarm, double width, double height, const Rgba& color)
{
    if (!swarm || swarm->flocks.empty())
        return;
    const SceneScope guard(sink);
    sink.setAntialiased(true);
    for (const auto& flock : swarm->flocks) {
        for (const sim::BirdSwarm::Bird& b : flock) {
            const double x = b.x * width, y = b.y * height;
            const double size = 14.0 * b.s;
            const double a = double(b.r) * 6.2831;
            const double ca = std::cos(a), sa = std::sin(a);
            // Turns a point about the bird's centre. As y runs down, a bird with r = 0 points up,
            // and r = 0.25, a quarter turn, points it right.
            auto at = [&](double u, double v) { return QPointF(x + u * ca - v * sa, y + u * sa + v * ca); };
            const QPointF pts[3] = {at(0, -size), at(-size, size), at(size, size)};
            sink.strokePolygon(pts, pen(color.withOpacity(0.55 + 0.4 * b.s), 1.0));
        }
    }
}

} // namespace sorv
