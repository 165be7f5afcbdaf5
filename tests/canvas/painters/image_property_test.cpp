// Properties of rendered canvases: where paint lands, what changes nothing, determinism,
// additive blending and culling.

#include "canvas/painters/canvas_render.h"
#include "canvas/painters/leaf_juice.h"
#include "canvas/painters/synthetic_scene.h"
#include "painter_test_scene.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace sorv {
namespace {

using namespace painter_test;

// Paints the main pass alone onto a transparent image, so a pixel with any alpha counts as paint.
QImage render(const BrushWaveformState& s, double now)
{
    QImage img(int(s.width), int(s.height), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    paintMain(p, s, now);
    return img;
}

// A bare state: no simulation, one take at [0.25, 0.5] of the timeline.
BrushWaveformState bare(WaveformStyle style)
{
    BrushWaveformState s;
    s.width = 800;
    s.height = 400;
    s.style = style;
    // Forty seconds at 48 kHz; the take from 10 s to 20 s therefore covers fractions 0.25 to 0.5.
    s.totalSamples = 48000 * 40;
    s.baseColor = Rgba::rgb(0.3, 0.7, 0.9);
    s.layers.push_back(SyntheticScene::makeLayer(10.0, 10.0, 1, kStart - 100));
    return s;
}

// The smallest rectangle around all pixels with some alpha, or an empty one for a blank image.
// Rows are read as QRgb, so the image must use a 32-bit format.
QRect paintedBounds(const QImage& img)
{
    QRect r;
    for (int y = 0; y < img.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(line[x]) != 0)
                r |= QRect(x, y, 1, 1);
    }
    return r;
}

// Runs each property below once for every style in kRowStyles.
class RowStyles : public ::testing::TestWithParam<WaveformStyle> {};

TEST_P(RowStyles, PaintStaysInsideTheLayersSpanAndBand)
{
    for (const double zoom : {1.0, 3.0}) {
        BrushWaveformState s = bare(GetParam());
        s.zoomX = zoom;
        // At zoom 3 the take spans 0.5 - 0.15 × 3 = 0.05 to 0.5 + 0.1 × 3 = 0.8 of the timeline,
        // so both its ends stay in view and can be checked.
        s.zoomCenter = 0.4;
        const QRect r = paintedBounds(render(s, kStart));
        ASSERT_FALSE(r.isEmpty());
        // 400 / 6 = 66.7, so paint must stay between y = 200 - 146.7 = 53.3 and 200 + 106.7 =
        // 306.7. The band is taller above the middle than below it.
        const double amp = s.height / 6.0; // one row
        // Leaves reach a half-base and their lean beyond the slot; blades their lean.
        const double slack = 30.0;
        EXPECT_GE(r.left(), s.xForFrac(0.25) - slack) << zoom;
        EXPECT_LE(r.right(), s.xForFrac(0.5) + slack) << zoom;
        EXPECT_GE(r.top(), s.height / 2 - 2.2 * amp) << zoom;
        EXPECT_LE(r.bottom(), s.height / 2 + 1.6 * amp) << zoom;
    }
}

TEST_P(RowStyles, ALayerWithoutStrokesChangesNothing)
{
    SyntheticScene scene(SceneSize::S, kStart);
    scene.runTo(kStart + 2, 0.3, GetParam(), 1);
    BrushWaveformState without = scene.state(GetParam(), 640, 360, 1, 0.3);
    without.layers.clear();
    // Both images come from one scene, and the pop engine keeps state between renders. Detaching
    // it leaves the empty layer as the only difference.
    without.leafJuice = nullptr;
    BrushWaveformState with = without;
    WaveformLayer empty = SyntheticScene::makeLayer(1, 5, 0, kStart - 10);
    empty.strokes = {};
    with.layers.push_back(empty);
    EXPECT_EQ(render(without, kStart + 2), render(with, kStart + 2));
}

TEST_P(RowStyles, SameStateAndTimeGiveTheSameImage)
{
    // Builds and runs the whole scene anew for each image, so the simulation must repeat exactly
    // as well as the painting.
    const auto make = [&] {
        SyntheticScene scene(SceneSize::M, kStart);
        scene.runTo(kStart + 1.5, 0.4, GetParam(), 2);
        QImage img(640, 360, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::black);
        QPainter p(&img);
        paintCanvas(p, scene.state(GetParam(), 640, 360, 2, 0.4), kStart + 1.5);
        return img;
    };
    EXPECT_EQ(make(), make());
}

TEST_P(RowStyles, CullingChangesNoVisiblePixel)
{
    for (const double zoom : {1.0, 16.0}) {
        SyntheticScene scene(SceneSize::M, kStart);
        scene.runTo(kStart + 1, 0.6, GetParam(), zoom);
        BrushWaveformState s = scene.state(GetParam(), 480, 270, zoom, 0.6);
        // The engine would carry state from the first render into the second and hide what culling
        // does.
        s.leafJuice = nullptr;
        BrushWaveformState all = s;
        all.cullOffscreen = false;
        const QImage a = render(s, kStart + 1), b = render(all, kStart + 1);
        int diff = 0, worst = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if (a.pixel(x, y) != b.pixel(x, y)) {
                    ++diff;
                    // Only for the failure message, and it looks at alpha and red alone; the count
                    // above catches a difference in any channel.
                    worst = std::max({worst, std::abs(qAlpha(a.pixel(x, y)) - qAlpha(b.pixel(x, y))),
                                      std::abs(qRed(a.pixel(x, y)) - qRed(b.pixel(x, y)))});
                }
        EXPECT_EQ(diff, 0) << "zoom " << zoom << ", worst channel difference " << worst;
    }
}

INSTANTIATE_TEST_SUITE_P(Canvas, RowStyles, ::testing::ValuesIn(kRowStyles));

TEST(LayerPainter, AbsurdSampleRatesKeepTheSlotCountBounded)
{
    WaveformLayer l = SyntheticScene::makeLayer(0, 60, 0, kStart);
    const int strokes = int(l.strokes.size());
    EXPECT_EQ(watercolorSlotCount(l, 3), 3750); // 60 s × 187.5 / 3
    // For these rates the count comes from the strokes instead of the duration, one slot per three
    // strokes rounded up: 10 strokes would give 4. Positive rates such as 12 and 1e12 are refused
    // too.
    for (const double rate : {0.0, 0.5, 1.0, 12.0, std::nan(""), 1e12, -48000.0}) {
        l.sampleRate = rate;
        EXPECT_EQ(watercolorSlotCount(l, 3), (strokes + 2) / 3) << rate;
    }
    l.sampleRate = 48000;
    l.lengthSamples = std::int64_t(1) << 50; // an absurd length at a real rate
    // 2^50 samples at 48 kHz last over 23 billion seconds, so the count stops at its cap of 2^20 =
    // 1,048,576 slots.
    EXPECT_EQ(watercolorSlotCount(l, 1), 1 << 20);

    // Such a layer still paints, and promptly.
    BrushWaveformState s = bare(WaveformStyle::watercolor);
    s.layers[0].sampleRate = 1.0;
    // 1,920,000 samples at 1 Hz would be 1,920,000 s, or 360 million slots at 187.5 a second, if
    // the duration were believed.
    s.layers[0].lengthSamples = s.totalSamples;
    EXPECT_FALSE(paintedBounds(render(s, kStart)).isEmpty());
}

TEST(LayerPainter, WatercolorLayerPastTheTimelineDrawsNothing)
{
    BrushWaveformState s = bare(WaveformStyle::watercolor);
    // The layer begins at fraction 1, exactly where the timeline ends.
    s.layers[0].startSample = s.totalSamples;
    EXPECT_TRUE(paintedBounds(render(s, kStart)).isEmpty());
}

// The largest difference of any channel between two images of the same size.
int maxChannelDifference(const QImage& a, const QImage& b)
{
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return worst;
}

TEST(LayerPainter, LeavesSwayOnARealClock)
{
    // A dry take with no wake and no pops: only the ambient sway depends on the time.
    const BrushWaveformState s = bare(WaveformStyle::watercolor);
    // Large dates test the precision of the time term. Near 8.0e8 neighbouring single-precision
    // values are 64 s apart, so a date narrowed to float would freeze the sway between frames.
    for (const double date : {kStart, 8.0e8 + 0.37, 1.2e9}) {
        const QImage frame = render(s, date);
        // One frame at 24 per second must already move something.
        EXPECT_NE(frame, render(s, date + 1.0 / 24.0)) << "frozen at " << date;
        // The time term advances one wave period every 1 / 0.6 s, so the sway repeats.
        EXPECT_LE(maxChannelDifference(frame, render(s, date + 1.0 / 0.6)), 2) << date;
    }
}

TEST(LayerPainter, FreshCommittedStrokesStartFlat)
{
    // A take committed this instant is fully wet: drawn at the floor amplitude of 0.
    for (const WaveformStyle style : {WaveformStyle::watercolor, WaveformStyle::grass}) {
        BrushWaveformState s = bare(style);
        s.layers[0].createdAt = Date{kStart};
        // Strokes are dated back over the take's 10 s, so at kStart itself the early ones would
        // have begun to dry. Twenty seconds earlier all of them are still wet.
        const QRect fresh = paintedBounds(render(s, kStart - 20));
        const QRect dry = paintedBounds(render(s, kStart + 10));
        EXPECT_LT(fresh.height(), dry.height() / 2) << int(style);
    }
}

TEST(LeafPops, PlusBlendingOnlyBrightens)
{
    LeafJuice juice(kStart);
    // The flashes run from x = 20 to 371 and y = 100 to 140, inside the image, with strengths from
    // 0.4 to 0.985.
    for (int i = 0; i < 40; ++i)
        juice.flashAtTip(20 + i * 9, 100 + (i % 5) * 10, 0.4f + 0.015f * i, 1, 1, kStart, i % 2 == 0, true,
                         Rgba::rgb(0.8, 0.3, 0.5));
    // Without sparks the comparison below would have less to test.
    ASSERT_GT(juice.sparkCount, 0);
    QImage before(420, 220, QImage::Format_ARGB32_Premultiplied);
    // An opaque pattern with channel values from dark to nearly full, so added light must also
    // stop at 255 and not wrap round to a darker value.
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x)
            before.setPixel(x, y, qRgb((x * 7) % 256, (y * 5) % 256, ((x + y) * 3) % 256));
    QImage after = before;
    {
        QPainter p(&after);
        juice.draw(p, 0, 0, 1, 1, kStart + 0.05);
    }
    bool changed = false;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x) {
            const QRgb a = before.pixel(x, y), b = after.pixel(x, y);
            ASSERT_GE(qRed(b), qRed(a));
            ASSERT_GE(qGreen(b), qGreen(a));
            ASSERT_GE(qBlue(b), qBlue(a));
            // Guards against passing because nothing was drawn at all.
            changed = changed || a != b;
        }
    EXPECT_TRUE(changed);
}

TEST(Dispatch, SceneStylesDrawAloneAndReduceMotionClearsPops)
{
    SyntheticScene scene(SceneSize::S, kStart);
    for (const WaveformStyle style :
         {WaveformStyle::drive, WaveformStyle::wall, WaveformStyle::waterfall, WaveformStyle::strata}) {
        BrushWaveformState s = scene.state(style, 320, 200, 1, 0.5);
        // Leaves the grain strength as the only thing that differs between the two renders.
        s.leafJuice = nullptr;
        const QImage plain = render(s, kStart);
        s.grainStrength = 1.0; // the scene styles end before the rows and the grain
        EXPECT_EQ(render(s, kStart), plain) << int(style);
    }
    BrushWaveformState strata = scene.state(WaveformStyle::strata, 320, 200, 1, 0.5);
    EXPECT_TRUE(paintedBounds(render(strata, kStart)).isEmpty()); // no ink engine, no paper
    // Puts a pop into the engine first, so that the zero counts below mean it was cleared.
    scene.juice->flashAtTip(10, 10, 1.0f, 1, 1, kStart, true, true, Rgba::white(1));
    BrushWaveformState s = scene.state(WaveformStyle::watercolor, 320, 200, 1, 0.5);
    s.reduceMotion = true;
    // Called for its effect on the engine the state points to; the image isn't needed.
    render(s, kStart);
    EXPECT_EQ(scene.juice->flashCount, 0);
    EXPECT_EQ(scene.juice->sparkCount, 0);
}

TEST(Dispatch, GrainOnlyAboveItsThreshold)
{
    BrushWaveformState s = bare(WaveformStyle::calm);
    // With no layers left, any paint must be grain.
    s.layers.clear();
    s.grainStrength = 0.001;
    EXPECT_TRUE(paintedBounds(render(s, kStart)).isEmpty());
    s.grainStrength = 1.0;
    EXPECT_FALSE(paintedBounds(render(s, kStart)).isEmpty());
}

} // namespace
} // namespace sorv
