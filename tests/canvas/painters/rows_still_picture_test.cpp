// The still part of the row styles' passes as a picture for the GPU path: it is the painter's
// still pass on that side, painted again only when what it shows changes; the moving part,
// handed to a shape sink, is what the painter draws over it.

#include "canvas/painters/canvas_mesh.h"
#include "canvas/painters/rows_still_picture.h"
#include "canvas/painters/synthetic_scene.h"
#include "look/palette.h"
#include "support/mesh_raster.h"
#include "support/picture_difference.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace sorv {
namespace {

constexpr int kStillW = 320, kStillH = 180;

BrushWaveformState sceneState(SyntheticScene& scene, WaveformStyle style)
{
    const double now = SyntheticScene::referenceStart() + 2.0;
    scene.runTo(now, 0.4, style, 1.0);
    BrushWaveformState s = scene.state(style, kStillW, kStillH, 1.0, 0.4);
    s.grainStrength = 0.6;
    return s;
}

QImage transparent()
{
    QImage img(kStillW, kStillH, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

QImage painted(const std::function<void(QPainter&)>& paint)
{
    QImage img = transparent();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    paint(p);
    return img;
}

TEST(RowsStillPicture, IsThePaintersStillPassAndIsPaintedOnlyWhenItChanges)
{
    for (const RowsSide side : {RowsSide::behind, RowsSide::inFront}) {
        SCOPED_TRACE(side == RowsSide::behind ? "behind" : "in front");
        SyntheticScene scene(SceneSize::S, SyntheticScene::referenceStart());
        BrushWaveformState s = sceneState(scene, WaveformStyle::watercolor);
        RowsStillPicture still(side);
        ASSERT_TRUE(still.update(s, QSize(kStillW, kStillH), 1.0));
        ASSERT_TRUE(still.shown());
        EXPECT_EQ(still.picture(), painted([&](QPainter& p) { paintStillRows(p, s, side); }));

        // The simulations step and the layers move: the stars and grain stay as they are.
        scene.runTo(SyntheticScene::referenceStart() + 3.0, 0.4, WaveformStyle::watercolor, 1.0);
        s.playhead = 0.6;
        EXPECT_FALSE(still.update(s, QSize(kStillW, kStillH), 1.0));
        EXPECT_EQ(still.paints(), 1);

        // What the still part shows changes: the pan (stars), the grain, the size.
        s.zoomCenter += 0.05;
        s.grainStrength = 0.3;
        EXPECT_TRUE(still.update(s, QSize(kStillW, kStillH), 1.0));
        EXPECT_EQ(still.picture(), painted([&](QPainter& p) { paintStillRows(p, s, side); }));
        s.width = kStillW / 2;
        EXPECT_TRUE(still.update(s, QSize(kStillW / 2, kStillH), 1.0));
        EXPECT_EQ(still.paints(), 3);

        // Nothing still to show: no picture.
        s.style = WaveformStyle::calm;
        s.grainStrength = 0.0;
        EXPECT_TRUE(still.update(s, QSize(kStillW / 2, kStillH), 1.0));
        EXPECT_FALSE(still.shown());
    }
}

TEST(RowsStillPicture, TheMovingPartAsShapesIsWhatThePainterDrawsOverIt)
{
    // The meadow (seeds, bees, gnats past zoom 2) and the ships (puffs, shots, hulls, debris)
    // handed to the canvas mesh cover what the painter paints, within the canvas's limits.
    for (const WaveformStyle style : {WaveformStyle::watercolor, WaveformStyle::grass})
        for (const double zoom : {1.0, 4.0})
            for (const RowsSide side : {RowsSide::behind, RowsSide::inFront}) {
                SyntheticScene scene(SceneSize::M, SyntheticScene::referenceStart());
                scene.runTo(SyntheticScene::referenceStart() + 3.0, 0.4, style, zoom);
                const BrushWaveformState s = scene.state(style, kStillW, kStillH, zoom, 0.4);
                if (!hasMovingRows(s, side))
                    continue;
                CanvasMesh mesh;
                movingRowsShapes(mesh, s, side);
                // Over the vibe's ground, as the window shows them.
                const QColor ground = toQColor(Palette::of(vibeOf(style)).bg);
                QImage shown = transparent(), reference = transparent();
                shown.fill(ground);
                reference.fill(ground);
                test::rasteriseMesh(mesh, shown);
                {
                    QPainter p(&reference);
                    p.setRenderHint(QPainter::Antialiasing, true);
                    paintMovingRows(p, s, side);
                }
                const auto d = test::pictureDifference(reference, shown);
                EXPECT_TRUE(test::withinCanvasTolerance(d))
                    << styleName(style) << " zoom " << zoom << (side == RowsSide::behind ? " behind: " : " in front: ")
                    << d.describe();
            }
}

} // namespace
} // namespace sorv
