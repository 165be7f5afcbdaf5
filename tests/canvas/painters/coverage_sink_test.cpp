// The strips' own fill of leaves, ribbons, blades and paths, and of dense outlines (a long take's, thinned
// to the screen), against QPainter's fill of the same paths: a table of shapes (sizes from
// sub-pixel to large, thin, twisted, curved, cut by the image's edges, translucent and opaque,
// through a scaled camera at two pixel ratios) painted over a translucent background, and the
// painter kept for everything when the sink can't write the pixels itself.

#include "canvas/painters/coverage_sink.h"
#include "canvas/painters/scene_sink.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace sorv {
namespace {

constexpr int kSinkW = 160, kSinkH = 120;

struct Shape {
    std::string name;
    std::function<void(ShapeSink&)> draw;
};

LeafOutline curvedLeaf(QPointF base, double halfBase, QPointF tip, double bend)
{
    LeafOutline leaf;
    leaf.baseLeft = base - QPointF(halfBase, 0.0);
    leaf.baseRight = base + QPointF(halfBase, 0.0);
    leaf.tip = tip;
    leaf.curved = true;
    const double dy = tip.y() - base.y();
    leaf.left1 = QPointF(base.x() - 0.7 * halfBase + bend, base.y() + 0.3 * dy);
    leaf.left2 = QPointF(base.x() - 0.25 * halfBase + bend, base.y() + 0.7 * dy);
    leaf.right1 = QPointF(base.x() + 0.7 * halfBase + bend, base.y() + 0.3 * dy);
    leaf.right2 = QPointF(base.x() + 0.25 * halfBase + bend, base.y() + 0.7 * dy);
    return leaf;
}

LeafOutline straightLeaf(QPointF base, double halfBase, QPointF tip)
{
    LeafOutline leaf;
    leaf.baseLeft = base - QPointF(halfBase, 0.0);
    leaf.baseRight = base + QPointF(halfBase, 0.0);
    leaf.tip = tip;
    return leaf;
}

// A blade's bent spine, and its edge `width` to the side (negative: the left), narrowing to the tip.
struct BladeSide {
    std::vector<QPointF> spine, edge;
};

BladeSide bladeSide(QPointF root, double length, double width, double lean)
{
    BladeSide b;
    for (int j = 0; j <= 6; ++j) {
        const double u = j / 6.0;
        const QPointF p = root + QPointF(lean * u * u * length, -u * length);
        b.spine.push_back(p);
        b.edge.push_back(p + QPointF(width * (1.0 - u), 0.0));
    }
    return b;
}

// A blade's half.
void bladeHalf(ShapeSink& sink, QPointF root, double length, double width, double lean, const QColor& colour)
{
    const BladeSide b = bladeSide(root, length, width, lean);
    sink.fillRibbon(b.spine, b.edge, colour);
}

// A whole blade, its right half over its left.
void blade(ShapeSink& sink, QPointF root, double length, double width, double lean, const QColor& left,
           const QColor& right)
{
    const BladeSide a = bladeSide(root, length, -width, lean), b = bladeSide(root, length, width, lean);
    sink.fillBlade(a.spine, a.edge, b.edge, left, right);
}

// A closed polygon of `corners` around `centre`, as the meadow's seeds are.
QPainterPath polygon(QPointF centre, double radius, int corners)
{
    QPainterPath path;
    for (int j = 0; j < corners; ++j) {
        const QPointF v = centre + radius * QPointF(std::cos(0.3 + 2.0 * M_PI * j / corners),
                                                    std::sin(0.3 + 2.0 * M_PI * j / corners));
        j == 0 ? path.moveTo(v) : path.lineTo(v);
    }
    path.closeSubpath();
    return path;
}

std::vector<Shape> shapes()
{
    const QColor green = QColor::fromRgbF(0.2f, 0.7f, 0.3f, 0.55f);
    const QColor white = QColor::fromRgbF(1, 1, 1, 0.2f);
    const QColor opaque = QColor::fromRgbF(0.8f, 0.2f, 0.4f, 1.0f);
    const QColor pale = QColor::fromRgbF(0.9f, 0.9f, 0.5f, 0.4f);
    const QColor clear = Qt::transparent;
    const auto leaf = [](LeafOutline l, QColor c) { return [=](ShapeSink& s) { s.fillLeaf(l, c); }; };
    return {
        {"curved leaf", leaf(curvedLeaf({20, 60}, 4, {26, 20}, 3), green)},
        {"curved leaf, opaque, upside down", leaf(curvedLeaf({40, 50}, 5, {35, 95}, -4), opaque)},
        {"leaf and its light",
         [=](ShapeSink& s) {
             s.fillLeaf(curvedLeaf({55, 70}, 3, {60, 40}, 2), green);
             s.fillLeaf(curvedLeaf({55, 70}, 3, {60, 40}, 2), white);
         }},
        {"straight leaf", leaf(straightLeaf({70, 80}, 3.3, {72.4, 61.7}), green)},
        {"tiny leaf", leaf(straightLeaf({80.3, 30.6}, 0.4, {80.5, 29.9}), opaque)},
        {"sub-pixel leaf", leaf(curvedLeaf({85.2, 40.5}, 0.15, {85.4, 40.1}, 0.05), opaque)},
        {"large curved leaf", leaf(curvedLeaf({110, 110}, 30, {140, 8}, 25), green)},
        {"leaf across the left edge", leaf(curvedLeaf({1, 60}, 6, {-4, 25}, -3), opaque)},
        {"leaf across the top and right edges", leaf(curvedLeaf({155, 10}, 6, {170, -20}, 5), green)},
        {"leaf below the bottom edge", leaf(straightLeaf({100, 118}, 5, {104, 140}), opaque)},
        {"leaf wholly outside", leaf(straightLeaf({-30, 60}, 5, {-20, 10}), opaque)},
        {"crossed leaf (even-odd hole)",
         [=](ShapeSink& s) {
             LeafOutline l = straightLeaf({90, 100}, 8, {90, 70});
             l.curved = true;
             l.left1 = QPointF(110, 92);
             l.left2 = QPointF(110, 80);
             l.right1 = QPointF(70, 92);
             l.right2 = QPointF(70, 80);
             s.fillLeaf(l, opaque);
         }},
        {"blade halves",
         [=](ShapeSink& s) {
             bladeHalf(s, {120, 100}, 40, 2.5, 10, green);
             bladeHalf(s, {120, 100}, 40, -2.5, 10, opaque);
         }},
        {"blade, both halves at once", [=](ShapeSink& s) { blade(s, {100.4, 115}, 45, 3.2, 12, green, pale); }},
        // Within the picture, as the meadow's: their edges are made ready once for every strip.
        {"blade within the picture", [=](ShapeSink& s) { blade(s, {40.6, 100}, 42, 3.1, 0.3, green, opaque); }},
        {"blade within the picture, its second half on the left",
         [=](ShapeSink& s) { blade(s, {60.3, 104}, 42, -3.6, -0.25, opaque, green); }},
        {"blade across the left edge, both halves at once",
         [=](ShapeSink& s) { blade(s, {1.5, 90}, 35, 4, -8, opaque, green); }},
        {"blade of one translucent half", [=](ShapeSink& s) { blade(s, {70, 60}, 30, 2.6, 5, clear, pale); }},
        {"thin blade",
         [=](ShapeSink& s) {
             bladeHalf(s, {130.3, 90}, 30, 0.3, -6, opaque);
         }},
        {"twisted ribbon",
         [=](ShapeSink& s) {
             const std::vector<QPointF> a{{10, 110}, {30, 100}, {50, 110}};
             const std::vector<QPointF> b{{10, 100}, {30, 110}, {50, 100}};
             s.fillRibbon(a, b, green);
         }},
        {"star (even-odd hole in the middle)",
         [=](ShapeSink& s) {
             std::vector<QPointF> star;
             for (int k = 0; k < 5; ++k)
                 star.push_back(QPointF(100, 60) + 18.0 * QPointF(std::cos(k * 0.8 * M_PI), std::sin(k * 0.8 * M_PI)));
             s.fillRibbon(star, {}, opaque);
         }},
        {"ribbon of one point",
         [=](ShapeSink& s) {
             const std::vector<QPointF> a{{60, 60}};
             s.fillRibbon(a, {}, opaque);
         }},
        {"polygon path (a seed)", [=](ShapeSink& s) { s.fill(polygon({50, 40}, 17.5, 7), white); }},
        {"polygon path larger than the image (a seed zoomed in)",
         [=](ShapeSink& s) { s.fill(polygon({90, 70}, 400, 5), green); }},
        {"overlapping curved subpaths, non-zero",
         [=](ShapeSink& s) {
             QPainterPath path;
             path.setFillRule(Qt::WindingFill);
             path.addEllipse(QPointF(60, 60), 25, 18);
             path.addEllipse(QPointF(80, 70), 20, 30);
             s.fill(path, green);
         }},
        {"overlapping subpaths, even-odd",
         [=](ShapeSink& s) {
             QPainterPath path = polygon({60, 60}, 30, 6);
             path.addRect(QRectF(50.5, 30.25, 40, 50));
             s.fill(path, opaque);
         }},
    };
}

QImage background(qreal dpr)
{
    QImage img(int(kSinkW * dpr), int(kSinkH * dpr), QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    img.fill(Qt::transparent);
    QPainter p(&img);
    QLinearGradient g(0, 0, kSinkW, kSinkH);
    g.setColorAt(0, QColor::fromRgbF(0.1f, 0.1f, 0.4f, 0.3f));
    g.setColorAt(1, QColor::fromRgbF(0.9f, 0.8f, 0.1f, 0.9f));
    p.fillRect(QRectF(0, 0, kSinkW, kSinkH / 2.0), g);
    return img;
}

// The shapes through a camera like the canvas's (scaled in x more than in y, moved).
template <typename Sink>
QImage paint(const Shape& shape, qreal dpr, const std::function<void(QPainter&)>& setUp = {})
{
    QImage img = background(dpr);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    if (setUp)
        setUp(p);
    p.translate(3.25, -2.5);
    p.scale(0.9, 1.05);
    Sink sink(p);
    shape.draw(sink);
    return img;
}

struct Difference {
    int worst = 0; // largest difference of one channel of one pixel, 0 … 255
    double mean = 0.0; // per channel over the image
};

Difference difference(const QImage& a, const QImage& b)
{
    Difference d;
    long long total = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            for (const int shift : {0, 8, 16, 24}) {
                const int diff = std::abs(int((pa[x] >> shift) & 0xff) - int((pb[x] >> shift) & 0xff));
                d.worst = std::max(d.worst, diff);
                total += diff;
            }
    }
    d.mean = double(total) / (4.0 * a.width() * a.height());
    return d;
}

TEST(CoverageSink, FillsLeavesRibbonsAndPathsAsThePainterDoes)
{
    // Edge pixels may differ where the painter rounds points to 1/64 pixel and flattens curves
    // more coarsely; no pixel by more than an eighth of full scale, and little on average. A
    // missing, moved, doubled or wrongly blended shape is far outside this.
    constexpr int kWorstPixel = 32;
    constexpr double kWorstMean = 0.03;
    for (const qreal dpr : {1.0, 2.0})
        for (const Shape& shape : shapes()) {
            const QImage reference = paint<PainterSink>(shape, dpr);
            const QImage own = paint<CoverageSink>(shape, dpr);
            const Difference d = difference(reference, own);
            EXPECT_LE(d.worst, kWorstPixel) << shape.name << " at ×" << dpr;
            EXPECT_LE(d.mean, kWorstMean) << shape.name << " at ×" << dpr;
        }
}

// Outlines as a long take's are once thinned to about a point to a pixel: zigzags whose every
// segment runs far up or down, sharp turns back under a wide translucent pen (where the pieces of
// the stroke overlap and must be blended once), repeated points, caps, and the image's edges.
struct DenseShape {
    std::string name;
    std::function<void(ShapeSink&, bool dense)> draw; // through the dense calls, or the plain ones
};

std::vector<DenseShape> denseOutlines()
{
    const QColor calm = QColor::fromRgbF(0.5f, 0.6f, 0.9f, 0.85f);
    const QColor pale = QColor::fromRgbF(0.9f, 0.4f, 0.2f, 0.45f);
    const QColor opaque = QColor::fromRgbF(0.2f, 0.8f, 0.4f, 1.0f);
    const auto outline = [](std::vector<QPointF> points, QColor colour, double width,
                            Qt::PenCapStyle cap = Qt::SquareCap) {
        return [=](ShapeSink& s, bool dense) {
            QPen pen(colour);
            pen.setWidthF(width);
            pen.setCapStyle(cap);
            if (dense)
                s.strokeDenseLine(points, pen);
            else
                s.strokeLine(points, pen);
        };
    };
    const auto silhouette = [](std::vector<QPointF> top, double base, QColor colour) {
        return [=](ShapeSink& s, bool dense) {
            if (dense)
                s.fillDenseSilhouette(top, top.front().x() - 0.5, top.back().x() + 0.5, base, colour);
            else
                s.fillSilhouette(top, top.front().x() - 0.5, top.back().x() + 0.5, base, colour);
        };
    };
    std::vector<QPointF> zigzag, offEdges, repeated, turns;
    for (int k = 0; k <= 140; ++k)
        zigzag.emplace_back(8.0 + k, 100.0 - 80.0 * std::abs(std::sin(k * 0.9)) - 5.0 * std::sin(k * 12.9898));
    for (int k = 0; k <= 90; ++k)
        offEdges.emplace_back(-20.0 + 2.2 * k, 60.0 + 75.0 * std::sin(k * 1.7));
    for (int k = 0; k <= 40; ++k)
        repeated.emplace_back(30.0 + 2.0 * (k / 2), 80.0 - 30.0 * ((k / 2) % 3));
    for (int k = 0; k <= 12; ++k)
        turns.emplace_back(20.0 + 9.0 * k + (k % 2) * 0.5, k % 2 ? 15.0 : 105.0);
    std::vector<QPointF> flat;
    for (int k = 0; k <= 60; ++k)
        flat.emplace_back(40.0 + 1.5 * k, 50.0 + 0.2 * (k % 3));
    // Up and straight back down a third of a pixel on: the stroke's sides cross at every tip.
    std::vector<QPointF> spikes;
    for (int k = 0; k <= 40; ++k)
        spikes.emplace_back(10.0 + 0.35 * k, k % 2 ? 8.0 + 3.0 * (k % 5) : 110.0);
    // Steps shorter than half the pen, turning sharply: the inner side of each corner lies
    // outside the quad before it.
    std::vector<QPointF> steps;
    for (int k = 0; k <= 30; ++k)
        steps.emplace_back(30.0 + 3.0 * k + (k % 2) * 1.5, 60.0 + (k % 2 ? 1.2 : -1.2) + 0.4 * (k % 3));
    const std::vector<QPointF> cornerOnRepeats{{20, 105}, {70, 15}, {70, 15}, {70, 15}, {120, 105}, {120, 105}};
    return {
        {"zigzag outline", outline(zigzag, calm, 1.2)},
        {"outline off the image's edges", outline(offEdges, opaque, 1.2)},
        {"sharp turns under a wide translucent pen", outline(turns, pale, 4.0)},
        {"flat caps", outline(turns, pale, 3.0, Qt::FlatCap)},
        {"repeated points", outline(repeated, pale, 2.5)},
        {"nearly flat outline", outline(flat, calm, 1.2)},
        {"spikes", outline(spikes, opaque, 1.2)},
        {"short steps turning sharply under a wide pen", outline(steps, opaque, 7.0)},
        {"a corner on repeated points", outline(cornerOnRepeats, opaque, 6.0)},
        {"outline wholly above the image", outline({{10, -40}, {60, -12}, {120, -30}}, opaque, 4.0)},
        {"a line of one point, repeated", outline({{50, 50}, {50, 50}, {50, 50}}, opaque, 4.0)},
        {"zigzag silhouette", silhouette(zigzag, 110.0, pale)},
        {"silhouette off the image's edges", silhouette(offEdges, 118.0, calm)},
    };
}

TEST(CoverageSink, StrokesAndFillsDenseOutlinesAsThePainterDoes)
{
    // Edge pixels within the painter's rounding of its points to 1/64 pixel: the stroke is
    // outlined as the painter's stroker outlines it, and nothing here is curved. Nearly every
    // pixel the shapes touch is an edge pixel, so the mean is looser than for leaves. A part of
    // a stroke blended twice where it overlaps the next or left out where they cross, a lost
    // join or cap, a corner's inner side wound the wrong way, or a shape shifted by a pixel is
    // far outside this. Through the plain calls the sink fills them exactly; the dense calls
    // fill them a pixel column at a time, which matches this exact fill column by column
    // (column_runs_test.cpp), not pixel for pixel.
    constexpr int kWorstPixel = 16;
    constexpr double kWorstMean = 0.4;
    for (const qreal dpr : {1.0, 2.0})
        for (const DenseShape& shape : denseOutlines()) {
            const auto plain = [&](ShapeSink& s) { shape.draw(s, false); };
            const Difference d = difference(paint<PainterSink>({shape.name, plain}, dpr),
                                            paint<CoverageSink>({shape.name, plain}, dpr));
            EXPECT_LE(d.worst, kWorstPixel) << shape.name << " at ×" << dpr;
            EXPECT_LE(d.mean, kWorstMean) << shape.name << " at ×" << dpr;
        }
}

// A scene's closed outlines (drive's ridges: the horizon, up over the peaks and back along the
// horizon), stroked by the scene's painter sink through the strips' fill against Qt's stroke of
// the same polygon: the join where the outline closes, a ridge flat on silence (repeated and
// collinear points), sharp turns under a wide translucent pen, the image's edges.
TEST(CoverageSink, StrokesClosedOutlinesAsThePainterDoes)
{
    const QColor pink = QColor::fromRgbF(0.95f, 0.2f, 0.62f, 0.85f);
    const QColor pale = QColor::fromRgbF(0.9f, 0.4f, 0.2f, 0.45f);
    const auto ridge = [](double amplitude, double step) {
        std::vector<QPointF> r{{0.0, 70.0}};
        for (double x = 0.0; x <= kSinkW; x += step)
            r.emplace_back(x, 70.0 - amplitude * std::abs(std::sin(x * 0.21)) * (0.6 + 0.4 * std::sin(x * 0.05)));
        r.emplace_back(kSinkW, 70.0);
        return r;
    };
    std::vector<QPointF> star, offEdges{{-30, 60}, {80, -40}, {200, 60}, {80, 150}};
    for (int k = 0; k < 5; ++k)
        star.push_back(QPointF(80, 60) + 45.0 * QPointF(std::cos(k * 0.8 * M_PI), std::sin(k * 0.8 * M_PI)));
    const std::vector<QPointF> closedTwice{{20, 20}, {70, 30}, {40, 90}, {20, 20}};
    // Partly far above the image: its stroke there is left out, on its way round and where it
    // closes.
    const std::vector<QPointF> partlyAbove{{40, -30}, {60, -40}, {80, -30}, {100, 60}, {20, 60}},
        aboveMidway{{20, 60}, {40, -30}, {60, -40}, {80, -30}, {100, 60}};
    struct Outline {
        std::string name;
        std::vector<QPointF> points;
        QColor colour;
        double width;
    };
    const std::vector<Outline> outlines{
        {"ridge", ridge(45.0, 2.7), pink, 1.2},
        {"ridge flat on silence", ridge(0.0, 8.0), pink, 1.2},
        {"sharp turns under a wide translucent pen", star, pale, 4.0},
        {"outline off the image's edges", offEdges, pink, 1.2},
        {"last point the first again", closedTwice, pale, 3.0},
        {"partly above the image, from there", partlyAbove, pink, 3.0},
        {"partly above the image, midway", aboveMidway, pink, 3.0},
    };
    // Bounds as for dense outlines: a lost join where the outline closes, a part blended twice
    // or a part left out that reaches the image is far outside them.
    constexpr int kWorstPixel = 16;
    constexpr double kWorstMean = 0.4;
    for (const qreal dpr : {1.0, 2.0})
        for (const Outline& o : outlines) {
            QPen pen(o.colour);
            pen.setWidthF(o.width);
            const auto stroke = [&](bool dense) {
                QImage img = background(dpr);
                QPainter p(&img);
                p.setRenderHint(QPainter::Antialiasing, true);
                p.translate(3.25, -2.5);
                p.scale(0.9, 1.05);
                ScenePainterSink sink(p);
                dense ? sink.strokeDenseOutline(o.points, pen) : sink.strokePolygon(o.points, pen);
                return img;
            };
            const Difference d = difference(stroke(false), stroke(true));
            EXPECT_LE(d.worst, kWorstPixel) << o.name << " at ×" << dpr;
            EXPECT_LE(d.mean, kWorstMean) << o.name << " at ×" << dpr;
        }
}

// Sinks handed the same lists one after another (the strips of a frame, frame after frame) fill
// every shape as a sink with lists of its own: whatever a wide shape, a blade, a dense outline or
// one cut by the image's edges left in them, the next starts clean.
TEST(CoverageSink, SinksSharingListsFillAsSinksWithTheirOwn)
{
    std::vector<Shape> all = shapes();
    for (const DenseShape& dense : denseOutlines())
        all.push_back({dense.name, [draw = dense.draw](ShapeSink& s) { draw(s, true); }});
    CoverageSink::Scratch shared;
    for (const qreal dpr : {1.0, 2.0})
        for (const Shape& shape : all) {
            QImage own = background(dpr), sharing = background(dpr);
            for (QImage* img : {&own, &sharing}) {
                QPainter p(img);
                p.setRenderHint(QPainter::Antialiasing, true);
                p.translate(3.25, -2.5);
                p.scale(0.9, 1.05);
                CoverageSink sink(p, img == &sharing ? &shared : nullptr);
                shape.draw(sink);
            }
            EXPECT_EQ(own, sharing) << shape.name << " at ×" << dpr;
        }
}

// The strips of a picture fill outlines worked out once for the whole picture: each strip must
// come out as the shapes filled straight into the picture would, whichever rows it holds.
TEST(CoverageSink, OutlinesWorkedOutOnceFillEveryStripAsTheShapesDo)
{
    std::vector<Shape> all = shapes();
    for (const DenseShape& shape : denseOutlines())
        all.push_back({shape.name, [draw = shape.draw](ShapeSink& s) { draw(s, true); }});
    // Strips of uneven heights, one of a single row, and one holding the whole picture.
    const std::vector<std::vector<int>> cuts{{0, 37, 38, 80, 120}, {0, 120}};
    for (const qreal dpr : {1.0, 2.0})
        for (const Shape& shape : all) {
            const QImage direct = paint<CoverageSink>(shape, dpr);
            QTransform toDevice;
            {
                QImage probe = background(dpr);
                QPainter p(&probe);
                p.translate(3.25, -2.5);
                p.scale(0.9, 1.05);
                toDevice = p.deviceTransform();
            }
            CoverageOutlines outlines;
            {
                CoverageSink into(toDevice, outlines);
                shape.draw(into);
            }
            ASSERT_TRUE(outlines.complete()) << shape.name;
            for (const std::vector<int>& cut : cuts) {
                QImage picture = background(dpr);
                for (std::size_t k = 0; k + 1 < cut.size(); ++k) {
                    const int top = int(cut[k] * dpr), bottom = int(cut[k + 1] * dpr);
                    QImage strip(picture.bits() + std::ptrdiff_t(top) * picture.bytesPerLine(), picture.width(),
                                 bottom - top, picture.bytesPerLine(), picture.format());
                    QPainter p(&strip);
                    p.setRenderHint(QPainter::Antialiasing, true);
                    CoverageSink(p).fillOutlines(outlines, top);
                }
                EXPECT_TRUE(picture == direct) << shape.name << " at ×" << dpr << " in " << cut.size() - 1 << " strips";
            }
        }
    // What a sink hands to the painter can't be kept as outlines.
    CoverageOutlines outlines;
    CoverageSink into(QTransform(), outlines);
    into.fillRect(QRectF(10, 10, 20, 20), Qt::red);
    EXPECT_FALSE(outlines.complete());
}

TEST(CoverageSink, LeavesEverythingToThePainterWhereItCantWriteThePixels)
{
    const std::vector<std::pair<std::string, std::function<void(QPainter&)>>> states{
        {"clip", [](QPainter& p) { p.setClipRect(QRect(10, 10, 100, 60)); }},
        {"opacity", [](QPainter& p) { p.setOpacity(0.5); }},
        {"composition", [](QPainter& p) { p.setCompositionMode(QPainter::CompositionMode_Plus); }},
        {"no antialiasing", [](QPainter& p) { p.setRenderHint(QPainter::Antialiasing, false); }},
    };
    for (const auto& [name, setUp] : states) {
        QImage img = background(1.0);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing, true);
        setUp(p);
        EXPECT_FALSE(CoverageSink(p).fillsItself()) << name;
        p.end();
        for (const Shape& shape : shapes())
            EXPECT_TRUE(paint<PainterSink>(shape, 1.0, setUp) == paint<CoverageSink>(shape, 1.0, setUp))
                << name << ": " << shape.name;
    }
    QImage rgb(kSinkW, kSinkH, QImage::Format_RGB32);
    QPainter p(&rgb);
    p.setRenderHint(QPainter::Antialiasing, true);
    EXPECT_FALSE(CoverageSink(p).fillsItself());
}

} // namespace
} // namespace sorv
