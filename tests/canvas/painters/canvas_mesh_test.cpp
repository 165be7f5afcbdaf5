// The canvas mesh against the painter: the triangles, filled 4× supersampled (as a 4× multisampled
// GPU layer fills them), cover the layers' shapes with their colours, in their order.

#include "canvas/canvas_mesh.h"
#include "canvas/canvas_render.h"
#include "canvas/synthetic_scene.h"
#include "support/picture_difference.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace sorv {
namespace {

constexpr double kStart = 820000000.0;
constexpr int kW = 640, kH = 360;

QImage transparent(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// Fills the mesh's triangles without antialiasing on a 4× grid, then averages each 4 × 4 block.
QImage rasterise(const CanvasMesh& mesh)
{
    constexpr int k = 4;
    QImage big = transparent(kW * k, kH * k);
    {
        QPainter p(&big);
        p.scale(k, k);
        p.setPen(Qt::NoPen);
        const auto& v = mesh.vertices();
        for (std::size_t i = 0; i + 2 < v.size(); i += 3) {
            // The vertex colours are premultiplied, as the scene graph's are.
            const QColor c = QColor::fromRgba(qUnpremultiply(qRgba(v[i].r, v[i].g, v[i].b, v[i].a)));
            const QPointF tri[3] = {{v[i].x, v[i].y}, {v[i + 1].x, v[i + 1].y}, {v[i + 2].x, v[i + 2].y}};
            p.setBrush(c);
            p.drawPolygon(tri, 3);
        }
    }
    return big.scaled(kW, kH, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

TEST(CanvasMesh, TrianglesCoverWhatThePainterFills)
{
    for (const WaveformStyle style : {WaveformStyle::watercolor, WaveformStyle::grass, WaveformStyle::calm})
        for (const SceneSize size : {SceneSize::S, SceneSize::M})
            for (const double zoom : {1.0, 16.0}) {
                SyntheticScene scene(size, kStart);
                const double now = kStart + 3.0;
                scene.runTo(now, 0.35, style, zoom);
                BrushWaveformState s = scene.state(style, kW, kH, zoom, 0.35);
                s.leafJuice = nullptr;
                const RowsFrame rows = prepareRows(s, now, 0.0);
                QImage painted = transparent(kW, kH);
                {
                    QPainter p(&painted);
                    p.setRenderHint(QPainter::Antialiasing, true);
                    p.translate(rows.camera.tx, rows.camera.ty);
                    p.scale(rows.camera.sx, rows.camera.sy);
                    for (const DrawItem& item : rows.items)
                        paintLayer(p, s, item, rows.frame);
                }
                QTransform toItem;
                toItem.translate(rows.camera.tx, rows.camera.ty);
                toItem.scale(rows.camera.sx, rows.camera.sy);
                CanvasMesh mesh(toItem);
                for (const DrawItem& item : rows.items)
                    layerShapes(mesh, s, item, rows.frame);
                ASSERT_FALSE(mesh.vertices().empty());
                ASSERT_EQ(mesh.vertices().size() % 3, 0u);
                const auto d = test::pictureDifference(painted, rasterise(mesh));
                EXPECT_TRUE(test::withinCanvasTolerance(d))
                    << styleName(style) << " zoom " << zoom << ": " << d.describe();
                RecordProperty(std::string(styleName(style)) + (size == SceneSize::S ? "_S_" : "_M_") +
                                   std::to_string(int(zoom)),
                               d.describe());
            }
}

TEST(CanvasMesh, ARibbonShapeNeverOverlapsItself)
{
    // A translucent blade half: every pixel it covers is covered exactly once, so its alpha
    // is the colour's alpha wherever it is not an edge.
    QPainterPath half;
    half.moveTo(100, 200);
    for (int q = 1; q <= 6; ++q)
        half.lineTo(100 + 4 * q, 200 - 25 * q);
    for (int q = 6; q >= 0; --q)
        half.lineTo(100 + 4 * q - 10 + q, 200 - 25 * q);
    half.closeSubpath();
    CanvasMesh mesh;
    mesh.fill(half, QColor(255, 0, 0, 128));
    const QImage img = rasterise(mesh);
    int inside = 0;
    for (int y = 60; y < 190; ++y)
        for (int x = 80; x < 140; ++x)
            if (img.pixelColor(x, y).alpha() > 0) {
                EXPECT_LE(qAlpha(img.pixel(x, y)), 129) << x << ", " << y;
                inside += qAlpha(img.pixel(x, y)) == 128;
            }
    EXPECT_GT(inside, 300);
}

} // namespace
} // namespace sorv
