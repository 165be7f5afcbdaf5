// The row styles' passes as pictures for the GPU path: each side's picture is the painter's
// passes on that side, the still part (stars, grain) is painted only when what it shows changes,
// and the moving part (meadow, ships) once for every new frame of the canvas.

#include "canvas/rows_pass_picture.h"
#include "canvas/synthetic_scene.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace sorv {
namespace {

constexpr int kW = 320, kH = 180;

BrushWaveformState sceneState(SyntheticScene& scene, WaveformStyle style)
{
    const double now = SyntheticScene::referenceStart() + 2.0;
    scene.runTo(now, 0.4, style, 1.0);
    BrushWaveformState s = scene.state(style, kW, kH, 1.0, 0.4);
    s.grainStrength = 0.6;
    return s;
}

QImage painted(const BrushWaveformState& s, RowsSide side)
{
    QImage img(kW, kH, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    if (side == RowsSide::behind)
        paintRowsBehind(p, s);
    else
        paintRowsInFront(p, s);
    return img;
}

TEST(RowsPassPicture, IsThePaintersPassesAndPaintsItsStillPartOnlyWhenItChanges)
{
    struct Case {
        WaveformStyle style;
        RowsSide side;
        bool moves; // the side has a moving part
    };
    for (const Case& c : {Case{WaveformStyle::watercolor, RowsSide::behind, false},
                          Case{WaveformStyle::watercolor, RowsSide::inFront, true},
                          Case{WaveformStyle::grass, RowsSide::inFront, true}}) {
        SCOPED_TRACE(std::string(styleName(c.style)) + (c.side == RowsSide::behind ? " behind" : " in front"));
        SyntheticScene scene(SceneSize::S, SyntheticScene::referenceStart());
        BrushWaveformState s = sceneState(scene, c.style);
        RowsPassPicture pass(c.side);
        ASSERT_TRUE(pass.update(s, QSize(kW, kH), 1.0, 1));
        ASSERT_TRUE(pass.shown());
        EXPECT_EQ(pass.picture(), painted(s, c.side));
        EXPECT_FALSE(pass.update(s, QSize(kW, kH), 1.0, 1)) << "the same frame again";

        // The simulations step: a new frame repaints the moving part over the still one.
        scene.runTo(SyntheticScene::referenceStart() + 3.0, 0.4, c.style, 1.0);
        EXPECT_EQ(pass.update(s, QSize(kW, kH), 1.0, 2), c.moves);
        EXPECT_EQ(pass.stillPaints(), 1);
        EXPECT_EQ(pass.picture(), painted(s, c.side));

        // What the still part shows changes: the size, the pan (stars) or the grain.
        s.zoomCenter += 0.05;
        s.grainStrength = 0.3;
        EXPECT_TRUE(pass.update(s, QSize(kW, kH), 1.0, 2));
        EXPECT_EQ(pass.stillPaints(), 2);
        EXPECT_EQ(pass.picture(), painted(s, c.side));
        s.width = kW / 2;
        EXPECT_TRUE(pass.update(s, QSize(kW / 2, kH), 1.0, 2));
        EXPECT_EQ(pass.stillPaints(), 3);
        EXPECT_EQ(pass.picture().size(), QSize(kW / 2, kH));
    }
}

TEST(RowsPassPicture, ASideWithNothingToDrawShowsNothing)
{
    BrushWaveformState s; // calm, no grain, no simulations
    s.width = kW;
    s.height = kH;
    for (const RowsSide side : {RowsSide::behind, RowsSide::inFront}) {
        RowsPassPicture pass(side);
        EXPECT_FALSE(pass.update(s, QSize(kW, kH), 1.0, 1));
        EXPECT_FALSE(pass.shown());
        s.grainStrength = side == RowsSide::inFront ? 0.5 : 0.0;
        EXPECT_EQ(pass.update(s, QSize(kW, kH), 1.0, 2), side == RowsSide::inFront);
        s.grainStrength = 0.0;
        EXPECT_EQ(pass.update(s, QSize(kW, kH), 1.0, 3), side == RowsSide::inFront) << "gone again";
        EXPECT_FALSE(pass.shown());
    }
}

} // namespace
} // namespace sorv
