/*
 * Uncovers a drawing in steps of 0.03 s by letting the cells of a repeating 32 × 32 tile arrive in
 * a noise-based order. buildOrder ranks the cells from seeded noise and arrivalOrder keeps the
 * result; revealRects turns elapsed time into a rank threshold and merges arrived neighbours of a
 * row into runs, which revealMask collects into a path. The pattern depends on the exact sequence
 * of generator draws, so adding or moving one changes it.
 */
#include "look/qx_dither_in.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace sorv::QXDitherIn {

namespace {

constexpr int kTile = 32;
constexpr double kStepSeconds = 0.03;
constexpr int kSteps = 12;

struct Lattice {
    int n;
    std::vector<double> values; // row-major in draw order

    double at(int column, int row) const
    {
        // The remainder of a negative number is not positive in C++, hence the second modulo:
        // column -1 with n = 6 gives 5.
        const int c = ((column % n) + n) % n;
        const int r = ((row % n) + n) % n;
        return values[std::size_t(r * n + c)];
    }

    double sample(double x, double y) const
    {
        // Blends the four surrounding lattice values with smoothstep weights. At x = 31.5 and n =
        // 6, u is about 5.9, so the right neighbour is column 6, which at() wraps to 0; the noise
        // therefore joins across tile edges.
        const double u = x / kTile * n;
        const double v = y / kTile * n;
        const double fi = std::floor(u);
        const double fj = std::floor(v);
        const int i = int(fi);
        const int j = int(fj);
        const double fx = u - fi;
        const double fy = v - fj;
        const double sx = fx * fx * (3 - 2 * fx);
        const double sy = fy * fy * (3 - 2 * fy);
        return (1 - sy) * ((1 - sx) * at(i, j) + sx * at(i + 1, j)) +
            sy * ((1 - sx) * at(i, j + 1) + sx * at(i + 1, j + 1));
    }
};

Lattice drawLattice(Mulberry32& rng, int n)
{
    Lattice l{n, std::vector<double>(std::size_t(n * n))};
    for (double& v : l.values)
        v = rng.next();
    return l;
}

ArrivalOrder buildOrder()
{
    Mulberry32 rng{24301};
    const Lattice coarse = drawLattice(rng, 6);
    const Lattice fine = drawLattice(rng, 12);
    std::array<double, 1024> value{};
    for (int row = 0; row < kTile; ++row) {
        for (int col = 0; col < kTile; ++col) {
            const double x = col + 0.5, y = row + 0.5;
            const double a = coarse.sample(x, y);
            const double b = fine.sample(x, y);
            const double r = rng.next();
            // 55 % smooth noise and 45 % per-cell noise; dividing by 1.5 keeps the smooth part
            // below 1.
            value[std::size_t(row * kTile + col)] = ((a + 0.5 * b) / 1.5) * 0.55 + r * (1 - 0.55);
        }
    }
    std::array<int, 1024> order{};
    std::iota(order.begin(), order.end(), 0);
    // Ties fall back to the index, so the order does not depend on how std::sort places equal
    // values.
    std::sort(order.begin(), order.end(), [&](int l, int r) {
        return value[std::size_t(l)] < value[std::size_t(r)] ||
            (value[std::size_t(l)] == value[std::size_t(r)] && l < r);
    });
    ArrivalOrder out{};
    for (int pos = 0; pos < 1024; ++pos)
        out.rank[std::size_t(order[std::size_t(pos)])] = std::uint16_t(pos);
    out.thresholds[0] = 0;
    for (int k = 1; k < kSteps; ++k) {
        const double t = double(k) / kSteps;
        // Smoothstep lets few cells arrive at the start and end: step 1 gives 20, step 6 gives 512
        // and step 11 gives 1004 of 1024.
        out.thresholds[std::size_t(k)] = std::max(1, int(std::round(t * t * (3 - 2 * t) * 1024)));
    }
    out.thresholds[kSteps] = 1024;
    return out;
}

} // namespace

double Mulberry32::next()
{
    state += 0x6D2B79F5u;
    std::uint32_t t = state;
    t = (t ^ (t >> 15)) * (t | 1u);
    t = (t + (t ^ (t >> 7)) * (t | 61u)) ^ t;
    return double(t ^ (t >> 14)) / 4294967296.0;
}

const ArrivalOrder& arrivalOrder()
{
    static const ArrivalOrder order = buildOrder();
    return order;
}

std::optional<std::vector<QRectF>> revealRects(double elapsed, const QRectF& rect, double cell,
                                               std::optional<QPointF> origin)
{
    const double stepF = elapsed < 0 ? 0.0 : std::floor(elapsed / kStepSeconds);
    if (!(stepF < kSteps)) // also plus infinity
        return std::nullopt;
    const int step = int(stepF);
    std::vector<QRectF> runs;
    const QPointF o = origin.value_or(rect.topLeft());
    if (step < 1 || !(cell > 0) || !(rect.width() > 0) || !(rect.height() > 0) || !std::isfinite(rect.left()) ||
        !std::isfinite(rect.top()) || !std::isfinite(o.x()) || !std::isfinite(o.y()))
        return runs;

    // Rounded outward to whole cells, so runs may reach past rect: with o.x() = 0, cell 8 and a
    // rect from 10 to 30, columns 1 to 3 cover 8 to 32.
    const double c0 = std::floor((rect.left() - o.x()) / cell);
    const double c1 = std::ceil((rect.right() - o.x()) / cell);
    const double r0 = std::floor((rect.top() - o.y()) / cell);
    const double r1 = std::ceil((rect.bottom() - o.y()) / cell);
    // Must precede the casts to int, which are undefined for values that do not fit.
    for (double v : {c0, c1, r0, r1}) {
        if (!(std::fabs(v) < 1'000'000))
            return std::nullopt;
    }
    if (c1 - c0 > 2048 || r1 - r0 > 2048)
        return std::nullopt;

    const ArrivalOrder& order = arrivalOrder();
    const int threshold = order.thresholds[std::size_t(step)];
    for (int r = int(r0); r < int(r1); ++r) {
        // Masking with 31 also wraps negative indices, -1 to 31, so the tile continues above and
        // left of the origin.
        const int tileRow = (r & 31) * kTile;
        int runStart = 0;
        bool inRun = false;
        // Goes one column past the end, where arrived is false, to close a run that reaches the
        // edge.
        for (int c = int(c0); c <= int(c1); ++c) {
            const bool arrived = c < int(c1) && order.rank[std::size_t(tileRow + (c & 31))] < threshold;
            if (arrived && !inRun) {
                runStart = c;
                inRun = true;
            } else if (!arrived && inRun) {
                runs.emplace_back(o.x() + runStart * cell, o.y() + r * cell, (c - runStart) * cell, cell);
                inRun = false;
            }
        }
    }
    return runs;
}

std::optional<QPainterPath> revealMask(double elapsed, const QRectF& rect, double cell, std::optional<QPointF> origin)
{
    const auto rects = revealRects(elapsed, rect, cell, origin);
    if (!rects)
        return std::nullopt;
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (const QRectF& r : *rects)
        path.addRect(r);
    return path;
}

} // namespace sorv::QXDitherIn
