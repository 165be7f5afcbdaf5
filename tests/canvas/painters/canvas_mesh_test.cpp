// The canvas mesh against the painter: the triangles, filled as a GPU fills them (one sample per
// pixel, colours interpolated from the corners), cover the layers' shapes with their colours,
// in their order, with edges antialiased by the mesh's own fringe.

#include "canvas/painters/canvas_mesh.h"
#include "canvas/painters/canvas_render.h"
#include "canvas/painters/coverage_sink.h"
#include "canvas/painters/shape_sink.h"
#include "canvas/painters/synthetic_scene.h"
#include "support/mesh_raster.h"
#include "support/picture_difference.h"
#include "painter_test_scene.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace sorv {
namespace {

using namespace painter_test;

constexpr int kCanvasW = 640, kCanvasH = 360;

QImage transparent(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// The mesh's triangles as a GPU fills them without multisampling, on a transparent picture.
QImage rasterise(const CanvasMesh& mesh, int w = kCanvasW, int h = kCanvasH)
{
    QImage img = transparent(w, h);
    test::rasteriseMesh(mesh, img);
    return img;
}

// The painter's sink, with a dense outline filled as the plain calls fill it: exactly, as the
// mesh's triangles cover it (the painter's own fill of dense outlines by pixel columns matches
// this column by column, not pixel for pixel: column_runs_test.cpp).
class ExactSink final : public ShapeSink {
public:
    explicit ExactSink(QPainter& p) : sink_(p) {}
    void fill(const QPainterPath& area, const QColor& colour) override { sink_.fill(area, colour); }
    void fillSilhouette(std::span<const QPointF> top, double startX, double endX, double base,
                        const QColor& colour) override
    {
        sink_.fillSilhouette(top, startX, endX, base, colour);
    }
    void strokeLine(std::span<const QPointF> line, const QPen& pen) override { sink_.strokeLine(line, pen); }
    void fillLeaf(const LeafOutline& leaf, const QColor& colour) override { sink_.fillLeaf(leaf, colour); }
    void fillRibbon(std::span<const QPointF> a, std::span<const QPointF> b, const QColor& colour) override
    {
        sink_.fillRibbon(a, b, colour);
    }
    void fillBlade(std::span<const QPointF> spine, std::span<const QPointF> a, std::span<const QPointF> b,
                   const QColor& colourA, const QColor& colourB) override
    {
        sink_.fillBlade(spine, a, b, colourA, colourB);
    }

private:
    CoverageSink sink_;
};

TEST(CanvasMesh, TrianglesCoverWhatThePainterFills)
{
    for (const WaveformStyle style : {WaveformStyle::watercolor, WaveformStyle::grass, WaveformStyle::calm})
        for (const SceneSize size : {SceneSize::S, SceneSize::M})
            for (const double zoom : {1.0, 16.0}) {
                SyntheticScene scene(size, kStart);
                const double now = kStart + 3.0;
                scene.runTo(now, 0.35, style, zoom);
                BrushWaveformState s = scene.state(style, kCanvasW, kCanvasH, zoom, 0.35);
                s.leafJuice = nullptr;
                const RowsFrame rows = prepareRows(s, now, 0.0);
                QImage painted = transparent(kCanvasW, kCanvasH);
                {
                    QPainter p(&painted);
                    p.setRenderHint(QPainter::Antialiasing, true);
                    p.translate(rows.camera.tx, rows.camera.ty);
                    p.scale(rows.camera.sx, rows.camera.sy);
                    p.setPen(Qt::NoPen);
                    ExactSink exact(p);
                    for (const DrawItem& item : rows.items)
                        layerShapes(exact, s, item, rows.frame);
                }
                CanvasMesh mesh(cameraTransform(rows.camera));
                for (const DrawItem& item : rows.items)
                    layerShapes(mesh, s, item, rows.frame);
                ASSERT_FALSE(mesh.indices().empty());
                ASSERT_EQ(mesh.indices().size() % 3, 0u);
                EXPECT_TRUE(
                    std::ranges::all_of(mesh.indices(), [&](std::uint32_t i) { return i < mesh.vertices().size(); }));
                const auto d = test::pictureDifference(painted, rasterise(mesh));
                EXPECT_TRUE(test::withinCanvasTolerance(d))
                    << styleName(style) << " zoom " << zoom << ": " << d.describe();
                RecordProperty(std::string(styleName(style)) + (size == SceneSize::S ? "_S_" : "_M_") +
                                   std::to_string(int(zoom)),
                               d.describe());
            }
}

// One translucent shape of each kind the painters hand over, from wide to thinner than a pixel.
// `subpixel`: thinner than a pixel, so the mesh's colour is sampled at pixel centres where the
// painter's is the area covered; it holds the right amount only on average over positions.
struct ShapeCase {
    const char* name;
    bool subpixel;
    std::function<void(ShapeSink&, const QColor&)> draw;
};

QPainterPath outline(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    for (const QPointF& p : points)
        path.elementCount() == 0 ? path.moveTo(p) : path.lineTo(p);
    path.closeSubpath();
    return path;
}

std::vector<ShapeCase> shapeCases()
{
    const auto bladeHalf = [](double width) {
        QPainterPath half;
        half.moveTo(100, 200);
        for (int q = 1; q <= 6; ++q)
            half.lineTo(100 + 4 * q, 200 - 25 * q);
        for (int q = 6; q >= 0; --q)
            half.lineTo(100 + 4 * q - width * (6 - q) / 6.0, 200 - 25 * q);
        half.closeSubpath();
        return half;
    };
    const auto wave = [](double amplitude) {
        std::vector<QPointF> top;
        for (int i = 0; i <= 240; ++i) {
            const double t = i / 240.0;
            top.emplace_back(40.0 + i * 2.0, 200.0 - amplitude * std::sin(t * M_PI) * (0.6 + 0.4 * std::sin(t * 40)));
        }
        return top;
    };
    return {
        {"wide blade half", false, [=](ShapeSink& k, const QColor& c) { k.fill(bladeHalf(10), c); }},
        {"blade half a pixel wide", false, [=](ShapeSink& k, const QColor& c) { k.fill(bladeHalf(1.2), c); }},
        {"sliver leaf", true,
         [](ShapeSink& k, const QColor& c) {
             k.fill(outline({{200.3, 220}, {200.7, 220}, {203.2, 90.4}}), c);
         }},
        {"sharp curved leaf", false,
         [](ShapeSink& k, const QColor& c) {
             QPainterPath leaf;
             leaf.moveTo(300, 220);
             leaf.cubicTo(302, 160, 306, 120, 318.5, 60.2);
             leaf.cubicTo(308, 120, 307, 160, 306, 220);
             leaf.closeSubpath();
             k.fill(leaf, c);
         }},
        {"silhouette tapering to its base", false,
         [=](ShapeSink& k, const QColor& c) {
             const auto top = wave(60.0);
             k.fillSilhouette(top, 40.0, 520.0, 200.0, c);
         }},
        {"outline of a pixel", false,
         [=](ShapeSink& k, const QColor& c) {
             QPen pen(c);
             pen.setWidthF(1.2);
             const auto top = wave(60.0);
             k.strokeLine(top, pen);
         }},
        {"outline thinner than a pixel", true,
         [=](ShapeSink& k, const QColor& c) {
             QPen pen(c);
             pen.setWidthF(0.3);
             const auto top = wave(40.0);
             k.strokeLine(top, pen);
         }},
    };
}

TEST(CanvasMesh, EachShapeCoversItsAreaOnceWithSoftEdges)
{
    // Every pixel a translucent shape touches is blended once (a seam where two of its
    // triangles overlapped would show the colour twice), and its antialiased edges hold as
    // much colour as the painter's: the summed alpha matches the painter's within a few percent
    // (within a third for shapes thinner than a pixel).
    const QColor colour(255, 0, 0, 128);
    for (const ShapeCase& c : shapeCases()) {
        QImage painted = transparent(kCanvasW, kCanvasH);
        {
            QPainter p(&painted);
            p.setRenderHint(QPainter::Antialiasing, true);
            PainterSink sink(p);
            c.draw(sink, colour);
        }
        CanvasMesh mesh;
        c.draw(mesh, colour);
        const QImage img = rasterise(mesh);
        double meshSum = 0.0, paintedSum = 0.0;
        int over = 0;
        for (int y = 0; y < kCanvasH; ++y)
            for (int x = 0; x < kCanvasW; ++x) {
                const int a = qAlpha(img.pixel(x, y));
                over += a > colour.alpha() + 1;
                meshSum += a;
                paintedSum += qAlpha(painted.pixel(x, y));
            }
        EXPECT_EQ(over, 0) << c.name;
        EXPECT_NEAR(meshSum, paintedSum, (c.subpixel ? 0.4 : 0.05) * paintedSum + 128.0) << c.name;
        RecordProperty(c.name, std::to_string(meshSum / std::max(paintedSum, 1.0)));
    }
}

TEST(CanvasMesh, PointsOnAStraightOutlineAddNoTriangles)
{
    // A blade given with 2 or 20 pairs along straight sides is the same shape: the same
    // triangles. Bending its middle by a pixel keeps the bend, and so do pairs thinner than a
    // pixel (their colour follows the width, not the outline).
    const auto blade = [](int pairs, double bend, double width) {
        std::vector<QPointF> a, b;
        for (int i = 0; i < pairs; ++i) {
            const double t = double(i) / (pairs - 1);
            const double dx = bend * (1.0 - std::abs(2.0 * t - 1.0));
            a.emplace_back(100.0 + dx, 300.0 - 200.0 * t);
            b.emplace_back(100.0 + width + dx, 300.0 - 200.0 * t);
        }
        CanvasMesh mesh;
        mesh.fillRibbon(a, b, QColor(200, 240, 120, 180));
        return mesh.triangleCount();
    };
    EXPECT_EQ(blade(20, 0.0, 6.0), blade(2, 0.0, 6.0));
    EXPECT_GT(blade(21, 1.0, 6.0), blade(2, 0.0, 6.0));
    EXPECT_GT(blade(20, 0.0, 0.5), blade(2, 0.0, 0.5));
}

} // namespace
} // namespace sorv
