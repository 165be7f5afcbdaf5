// The scene mesh: an antialiased stroke's triangles carry as much colour as the painter's line,
// at every width the scenes use; shapes keep their order around images, follow the sink's
// transforms, and are left out only when wholly outside the item.

#include "canvas/painters/scene_mesh.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace sorv {
namespace {

// The colour a mesh lays down, in pixels of full opacity: each triangle's area times the mean of
// its corners' opacities (the colour is interpolated linearly across it).
double meshInk(const SceneMesh& mesh)
{
    const auto& v = mesh.vertices();
    double ink = 0.0;
    for (std::size_t i = 0; i + 2 < v.size(); i += 3) {
        const double area =
            std::abs((v[i + 1].x - v[i].x) * (v[i + 2].y - v[i].y) - (v[i + 2].x - v[i].x) * (v[i + 1].y - v[i].y)) /
            2.0;
        ink += area * (v[i].a + v[i + 1].a + v[i + 2].a) / 3.0 / 255.0;
    }
    return ink;
}

double imageInk(const QImage& img)
{
    double ink = 0.0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            ink += qAlpha(img.pixel(x, y)) / 255.0;
    return ink;
}

TEST(SceneMesh, AnAntialiasedStrokeCarriesThePaintersInk)
{
    struct Case {
        double width;
        QPointF a, b;
        double dpr;
    };
    const Case cases[] = {
        {0.5, {10.3, 20.0}, {180.7, 60.2}, 1.0}, // a far spike
        {1.0, {20.0, 30.5}, {20.0, 150.5}, 1.0}, // the road's centre line
        {1.2, {5.0, 100.2}, {190.0, 97.0}, 1.0}, // a ridge
        {1.6, {40.0, 180.0}, {120.0, 20.0}, 1.0}, // a road edge
        {3.0, {15.0, 15.0}, {170.0, 170.0}, 1.0}, {1.0, {20.0, 30.5}, {150.0, 90.5}, 2.0}, // on a HiDPI screen
    };
    for (const Case& c : cases) {
        QPen pen(QColor(255, 0, 0));
        pen.setWidthF(c.width);
        QImage painted(int(200 * c.dpr), int(200 * c.dpr), QImage::Format_ARGB32_Premultiplied);
        painted.fill(Qt::transparent);
        {
            QPainter p(&painted);
            p.scale(c.dpr, c.dpr);
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setPen(pen);
            p.drawLine(c.a, c.b);
        }
        SceneMesh mesh;
        mesh.reset(QRectF(0, 0, 200, 200), c.dpr);
        mesh.setAntialiased(true);
        mesh.strokeLine(c.a, c.b, pen);
        // The mesh is in item units; the picture in device pixels.
        const double expected = imageInk(painted) / (c.dpr * c.dpr);
        EXPECT_NEAR(meshInk(mesh), expected, 0.05 * expected) << "width " << c.width << " at " << c.dpr << "x";
        for (const MeshVertex& v : mesh.vertices())
            EXPECT_LE(v.a, 255 * std::min(c.width * c.dpr, 1.0) + 1);
    }
}

TEST(SceneMesh, ShapesKeepTheirOrderAroundImagesAndFollowTheTransform)
{
    SceneMesh mesh;
    mesh.reset(QRectF(0, 0, 100, 50), 1.0);
    QImage paper(4, 2, QImage::Format_RGBX8888);
    paper.fill(Qt::white);
    mesh.fillRect(QRectF(0, 0, 10, 10), Qt::red);
    mesh.save();
    mesh.translate(20, 5);
    mesh.scale(2, 3);
    mesh.image(QRectF(0, 0, 10, 10), paper);
    const QColor green(0, 200, 0);
    mesh.fillRect(QRectF(200, 0, 10, 10), green); // wholly right of the item: left out
    mesh.fillRect(QRectF(-15, -5, 10, 10), green); // reaches into the item's corner
    mesh.restore();
    mesh.fillRect(QRectF(0, 60, 10, 10), Qt::blue); // below the item: left out

    ASSERT_EQ(mesh.images().size(), 1u);
    EXPECT_EQ(mesh.images()[0].vertexOffset, 6u);
    EXPECT_EQ(mesh.images()[0].target, QRectF(20, 5, 20, 30));
    ASSERT_EQ(mesh.vertices().size(), 12u);
    // The second rectangle went through the transform: x from -10 to 10, y from -10 to 20.
    float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
    for (std::size_t i = 6; i < 12; ++i) {
        const MeshVertex& v = mesh.vertices()[i];
        left = std::min(left, v.x);
        right = std::max(right, v.x);
        top = std::min(top, v.y);
        bottom = std::max(bottom, v.y);
        EXPECT_EQ(v.g, 200);
    }
    EXPECT_FLOAT_EQ(left, -10.0f);
    EXPECT_FLOAT_EQ(right, 10.0f);
    EXPECT_FLOAT_EQ(top, -10.0f);
    EXPECT_FLOAT_EQ(bottom, 20.0f);
}

} // namespace
} // namespace sorv
