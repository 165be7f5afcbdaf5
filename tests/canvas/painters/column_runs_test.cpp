// Dense outlines (a long take's, thinned to the screen) filled a pixel column at a time, against
// the exact fill of the same silhouettes and strokes: each column must hold the area the exact
// fill gives it, over a table of outlines (flat, a steep zigzag, a single spike, partly off the
// image on every side), through a camera scaling x and y unalike at two pixel ratios, whole and
// in strips whose edges cut the runs.

#include "canvas/painters/coverage_sink.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace sorv {
namespace {

constexpr int kW = 160, kH = 120;

struct Outline {
    std::string name;
    std::vector<QPointF> points;
};

std::vector<Outline> outlines()
{
    std::vector<Outline> out;
    std::vector<QPointF> flat, zigzag, spike, offImage;
    for (int k = 0; k <= 120; ++k)
        flat.emplace_back(20.0 + k, 50.0 + 0.2 * (k % 3));
    // Full height and back every two points, a little uneven: the travel the columns bound.
    for (int k = 0; k <= 140; ++k)
        zigzag.emplace_back(8.0 + k, k % 2 ? 12.0 + 6.0 * std::abs(std::sin(k * 0.7)) : 104.0 - 3.0 * (k % 5));
    for (int k = 0; k <= 80; ++k)
        spike.emplace_back(30.0 + 1.1 * k, k == 40 ? 14.0 : 92.0);
    for (int k = 0; k <= 110; ++k)
        offImage.emplace_back(-20.0 + 1.9 * k, 60.0 + 45.0 * std::sin(k * 1.7));
    return {{"flat", flat}, {"steep zigzag", zigzag}, {"single spike", spike}, {"partly off the image", offImage}};
}

// One shape of an outline, through the plain calls (the exact fill) or the dense ones.
struct Kind {
    std::string name;
    std::function<void(ShapeSink&, const Outline&, bool dense)> draw;
};

std::vector<Kind> kinds()
{
    const QColor opaque(40, 200, 90);
    const auto stroke = [opaque](double width) {
        return [=](ShapeSink& s, const Outline& o, bool dense) {
            QPen pen(opaque);
            pen.setWidthF(width);
            dense ? s.strokeDenseLine(o.points, pen) : s.strokeLine(o.points, pen);
        };
    };
    return {
        {"silhouette",
         [opaque](ShapeSink& s, const Outline& o, bool dense) {
             const std::vector<QPointF>& top = o.points;
             const double startX = top.front().x() - 0.5, endX = top.back().x() + 0.5, base = 110.0;
             dense ? s.fillDenseSilhouette(top, startX, endX, base, opaque)
                   : s.fillSilhouette(top, startX, endX, base, opaque);
         }},
        {"stroke", stroke(1.2)},
        {"wide stroke", stroke(3.0)},
    };
}

QTransform camera(qreal dpr)
{
    QTransform t;
    t.scale(dpr, dpr);
    t.translate(3.25, -2.5);
    t.scale(0.9, 1.05);
    return t;
}

QImage blank(qreal dpr)
{
    QImage img(int(kW * dpr), int(kH * dpr), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// The shape filled straight into a picture.
QImage filled(const Kind& kind, const Outline& o, qreal dpr, bool dense)
{
    QImage img = blank(dpr);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setTransform(camera(dpr));
    CoverageSink sink(p);
    kind.draw(sink, o, dense);
    return img;
}

// The same worked out once and filled strip by strip, the strips' edges at `cuts` (device rows).
QImage filledInStrips(const Kind& kind, const Outline& o, qreal dpr, const std::vector<int>& cuts)
{
    CoverageOutlines worked;
    {
        CoverageSink into(camera(dpr), worked);
        kind.draw(into, o, true);
    }
    EXPECT_TRUE(worked.complete());
    QImage img = blank(dpr);
    for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
        QImage strip(img.bits() + std::ptrdiff_t(cuts[k]) * img.bytesPerLine(), img.width(), cuts[k + 1] - cuts[k],
                     img.bytesPerLine(), img.format());
        QPainter p(&strip);
        p.setRenderHint(QPainter::Antialiasing, true);
        CoverageSink(p).fillOutlines(worked, cuts[k]);
    }
    return img;
}

// The area covered in column x over rows [top, bottom), in pixels (the colour is opaque: a
// pixel's alpha is its coverage).
double columnArea(const QImage& img, int x, int top, int bottom)
{
    double sum = 0.0;
    for (int y = top; y < bottom; ++y)
        sum += qAlpha(reinterpret_cast<const QRgb*>(img.constScanLine(y))[x]) / 255.0;
    return sum;
}

// How far a dense column's area may stray from the exact fill's. A silhouette's runs hold its
// area exactly, but for the rounding of each pixel's coverage to a byte (the exact fill rounds
// as many pixels as the outline's edges cross in the column, up to a zigzag's whole height,
// each by up to 1/255). A stroke's runs hold the pen's area along the line, spread over the
// columns the pen reaches across (checked three columns at a time), up to full coverage: where
// the exact stroke covers overlapping pieces once (the two legs of a lone spike, nearer than
// the pen is wide) the runs count both, and where it leaves slivers open between the legs of a
// steep zigzag the runs fill them. A stroke's columns come out within about twice the exact
// area or half of it; a stroke left out of its columns, or drawn in columns it doesn't reach,
// is outside that, and the totals (below) bound it more closely.
double allowed(const std::string& kind, double exact)
{
    return kind == "silhouette" ? 0.12 + 0.005 * exact : 0.35 + 0.9 * exact;
}

// The same over all columns: the silhouette's area to a fraction of a pixel a column, the
// stroke's within a quarter.
double allowedInAll(const std::string& kind, double exact)
{
    return kind == "silhouette" ? 0.002 * exact + 1.0 : 0.25 * exact;
}

TEST(ColumnRuns, EachColumnHoldsTheAreaTheExactFillGivesIt)
{
    for (const qreal dpr : {1.0, 2.0})
        for (const Kind& kind : kinds())
            for (const Outline& o : outlines()) {
                const QImage exact = filled(kind, o, dpr, false);
                const int rows = exact.height();
                // Whole, and in strips whose edges cut the runs (one of a single row): the
                // strips together put each column's whole area in it, none lost or doubled.
                const std::vector<std::vector<int>> cuttings{{0, rows}, {0, int(37 * dpr), int(37 * dpr) + 1, rows}};
                for (const std::vector<int>& cuts : cuttings) {
                    const QImage dense = cuts.size() == 2 ? filled(kind, o, dpr, true) : filledInStrips(kind, o, dpr, cuts);
                    double exactTotal = 0.0, denseTotal = 0.0;
                    // A stroke's columns three at a time: the pen's area spills into the columns
                    // beside a steep line, the exact stroke's and the runs' a little unalike.
                    const int beside = kind.name == "silhouette" ? 0 : 1;
                    // The stroke's ends (its caps, within a pen and a column of them) are drawn
                    // and counted in the totals, but spread as the line's own area.
                    const QTransform t = camera(dpr);
                    const double capReach = kind.name == "silhouette" ? 0.0 : 3.0 * dpr + 1.0;
                    const double lineFirst = t.map(o.points.front()).x() - capReach,
                                 lineLast = t.map(o.points.back()).x() + capReach;
                    for (int x = 0; x < exact.width(); ++x) {
                        exactTotal += columnArea(exact, x, 0, rows);
                        denseTotal += columnArea(dense, x, 0, rows);
                        if (std::abs(x - lineFirst) < 2.0 * capReach || std::abs(x - lineLast) < 2.0 * capReach)
                            continue;
                        double a = 0.0, b = 0.0;
                        for (int c = std::max(x - beside, 0); c <= std::min(x + beside, exact.width() - 1); ++c) {
                            a += columnArea(exact, c, 0, rows);
                            b += columnArea(dense, c, 0, rows);
                        }
                        EXPECT_LE(std::abs(a - b), allowed(kind.name, a)) << kind.name << " of " << o.name << " at ×"
                                                                          << dpr << ", column " << x << ", "
                                                                          << cuts.size() - 1 << " strips";
                    }
                    EXPECT_GT(exactTotal, 0.0) << kind.name << " of " << o.name;
                    EXPECT_LE(std::abs(denseTotal - exactTotal), allowedInAll(kind.name, exactTotal))
                        << kind.name << " of " << o.name << " at ×" << dpr << ", " << cuts.size() - 1 << " strips";
                }
            }
}

} // namespace
} // namespace sorv
