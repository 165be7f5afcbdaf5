// What the scenes, the card waveform and the timeline strip put on an image: what a scene draws
// past its band, colour samples at known places, short stored rows, the strip's drag table.

#include "canvas/painters/canvas_render.h"
#include "canvas/painters/scene_styles.h"
#include "canvas/painters/synthetic_scene.h"
#include "canvas/painters/waterfall_timeline.h"
#include "canvas/painters/waveform_preview.h"
#include "canvas/scene_sim/bird_swarm.h"
#include "canvas/scene_sim/block_wall.h"
#include "canvas/scene_sim/waterfall_field.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

using namespace sorv;

namespace {

constexpr int kW = 400, kH = 300;

QImage blank(int w = kW, int h = kH)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// Rows [top, bottom) that hold any painted pixel.
std::pair<int, int> paintedRows(const QImage& img)
{
    int top = img.height(), bottom = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) != 0) {
                top = std::min(top, y);
                bottom = std::max(bottom, y + 1);
                break;
            }
    return {top, bottom};
}

bool near(QRgb px, double r, double g, double b, int tol = 3)
{
    return std::abs(qRed(px) - int(std::lround(r * 255))) <= tol &&
        std::abs(qGreen(px) - int(std::lround(g * 255))) <= tol &&
        std::abs(qBlue(px) - int(std::lround(b * 255))) <= tol;
}

struct SceneFixture {
    SyntheticScene scene{SceneSize::M, SyntheticScene::referenceStart()};
    BrushWaveformState state(WaveformStyle style)
    {
        scene.runTo(SyntheticScene::referenceStart() + 3.0, 0.3, style, 1.0);
        BrushWaveformState s = scene.state(style, kW, kH, 1.0, 0.3);
        s.loopStartFrac.reset();
        s.loopEndFrac.reset();
        return s;
    }
};

TEST(Scenes, WhatReachesPastTheBand)
{
    // The band (a third of the height, centred) places a scene without bounding it: near
    // roadside spikes stand on the ground below it, a falling brick drops below it, a stack of
    // rows taller than the band rises above it. The strata image covers exactly its band.
    const int bandTop = int(std::floor((kH - kH / 3.0) / 2.0));
    const int bandBottom = int(std::ceil(bandTop + kH / 3.0)) + 1;
    enum class Reach { inside, below, above };
    struct Case {
        WaveformStyle style;
        Reach reach;
    };
    for (const Case& c : {Case{WaveformStyle::drive, Reach::below}, Case{WaveformStyle::wall, Reach::below},
                          Case{WaveformStyle::waterfall, Reach::above}, Case{WaveformStyle::strata, Reach::inside}}) {
        SCOPED_TRACE(int(c.style));
        SceneFixture f;
        BrushWaveformState s = f.state(c.style);
        f.scene.wall.knock(3, 1.0);
        f.scene.wall.falling.back().y = 1.2;
        for (int i = 0; i < 40; ++i)
            s.layers.push_back(s.layers[std::size_t(i % 6)]);
        QImage img = blank();
        QPainter p(&img);
        paintMain(p, s, f.scene.clock);
        // The painter is handed back as it came: the loop markers drawn next are not shifted.
        EXPECT_EQ(p.transform(), QTransform());
        EXPECT_FALSE(p.hasClipping());
        p.end();
        const auto [top, bottom] = paintedRows(img);
        EXPECT_LT(top, bottom) << "the scene draws something";
        switch (c.reach) {
        case Reach::inside:
            EXPECT_GE(top, bandTop);
            EXPECT_LE(bottom, bandBottom);
            break;
        case Reach::below: // and maybe above too: tall spikes and bricks flying up
            EXPECT_GT(bottom, bandBottom + 10);
            break;
        case Reach::above:
            EXPECT_LT(top, bandTop - 10);
            EXPECT_LE(bottom, bandBottom);
            break;
        }
    }
}

TEST(Scenes, ColourSamples)
{
    // Drive: the sky's gradient starts at (0.06, 0.04, 0.16) at the band's top.
    {
        BrushWaveformState s;
        s.width = kW;
        s.height = kH;
        s.style = WaveformStyle::drive;
        QImage img = blank();
        QPainter p(&img);
        paintShapes(p, driveShapes, s, 0.0);
        p.end();
        EXPECT_TRUE(near(img.pixel(5, kH / 3 + 1), 0.06, 0.04, 0.16)) << std::hex << img.pixel(5, kH / 3 + 1);
        EXPECT_EQ(qAlpha(img.pixel(5, kH / 3 - 2)), 0);
    }
    // Waterfall: one layer whose row is 0.85 everywhere is amber (0.84, 0.65, 0.18); with no
    // playhead no cell is boosted.
    {
        BrushWaveformState s;
        s.width = kW;
        s.height = kH;
        s.totalSamples = 1000;
        WaveformLayer l;
        l.lengthSamples = 1000;
        l.spectral = std::vector<float>(576, 0.85f);
        s.layers = {l};
        QImage img = blank();
        img.fill(Qt::black);
        QPainter p(&img);
        paintShapes(p, waterfallShapes, s, 0.0);
        p.end();
        const double bottom = (kH - kH / 3.0) / 2.0 + 0.92 * kH / 3.0;
        // The top cell of the row (16 high) starting at bottom − 18.
        const QRgb px = img.pixel(kW / 2, int(bottom - 18 + 1));
        const double a = std::min(0.15 + 0.85 * std::pow(0.85, 0.8), 1.0);
        EXPECT_TRUE(near(px, 0.84 * a, 0.65 * a, 0.18 * a)) << std::hex << px;
    }
    // Wall: the bottom brick of the first column has hue 0.02, of the last 0.78.
    {
        sim::BlockWall wall(10, 5);
        BrushWaveformState s;
        s.width = kW;
        s.height = kH;
        s.blockWall = &wall;
        QImage img = blank();
        QPainter p(&img);
        paintShapes(p, wallShapes, s, 0.0);
        p.end();
        const int y = int((kH + kH / 3.0) / 2.0) - 5;
        for (const auto& [x, hue] : {std::pair{20, 0.02}, std::pair{kW - 20, 0.78}}) {
            const QColor c = QColor::fromRgba(img.pixel(x, y)).toHsv();
            EXPECT_NEAR(c.hueF(), hue, 0.01) << x;
        }
    }
}

TEST(Scenes, FoamAndStripColoursComeFromWhatThePainterIsHanded)
{
    // The frame worker paints from its own copy of the state: the meadow's pollen and the
    // ships' puffs wear the state's foam, the strip its input's accent and foam.
    const Rgba red = Rgba::rgb(1, 0, 0), blue = Rgba::rgb(0, 0, 1);
    for (const WaveformStyle style : {WaveformStyle::grass, WaveformStyle::watercolor}) {
        SCOPED_TRACE(int(style));
        SceneFixture f;
        BrushWaveformState s = f.state(style);
        QImage pictures[2] = {blank(), blank()};
        for (int i = 0; i < 2; ++i) {
            s.foam = i == 0 ? red : blue;
            QPainter p(&pictures[i]);
            for (const RowsSide side : {RowsSide::behind, RowsSide::inFront})
                paintMovingRows(p, s, side);
        }
        EXPECT_NE(pictures[0], pictures[1]);
    }
    WaterfallTimelineInput in;
    in.totalSamples = 1000;
    in.cursorFrac = 0.5;
    in.accent = red;
    in.foam = blue;
    QImage strip = blank(kW, 30);
    QPainter p(&strip);
    paintWaterfallTimeline(p, in, kW, 30);
    p.end();
    const QRgb cursor = strip.pixel(kW / 2, 15), grip = strip.pixel(3, 3);
    EXPECT_TRUE(qBlue(cursor) > 150 && qRed(cursor) < 60) << std::hex << cursor;
    EXPECT_TRUE(qRed(grip) > 100 && qBlue(grip) < 60) << std::hex << grip;
}

TEST(Scenes, AShortStoredSpectralRowIsDrawnFromTheStrokes)
{
    WaveformLayer l;
    l.lengthSamples = 1000;
    l.strokes = std::vector<WaveformStroke>(50, WaveformStroke{0.8f});
    WaveformLayer shortRow = l;
    shortRow.spectral = std::vector<float>(100, 1.0f); // a hand-edited sketch
    for (const bool strip : {false, true}) {
        SCOPED_TRACE(strip ? "strip" : "scene");
        QImage expected = blank(), got = blank();
        for (auto [img, layer] : {std::pair{&expected, &l}, std::pair{&got, &shortRow}}) {
            QPainter p(img);
            if (strip) {
                WaterfallTimelineInput in;
                in.layers = {*layer};
                in.totalSamples = 1000;
                paintWaterfallTimeline(p, in, kW, 30);
            } else {
                BrushWaveformState s;
                s.width = kW;
                s.height = kH;
                s.totalSamples = 1000;
                s.layers = {*layer};
                paintShapes(p, waterfallShapes, s, 0.0);
            }
        }
        EXPECT_EQ(got, expected);
    }
}

TEST(WaterfallTimeline, DragModeTable)
{
    struct Case {
        const char* name;
        double startX;
        double regionStart, regionEnd;
        WaterfallTimelineDrag::DragMode mode;
    };
    using M = WaterfallTimelineDrag::DragMode;
    // W = 200: the start handle at 40, the end handle at 60. With the loop off the screen
    // passes 0 and 1, and the handles at the strip's ends are grabbed all the same.
    const std::vector<Case> cases = {
        {"near both: end wins", 50, 0.2, 0.3, M::end},   {"near start only", 30, 0.2, 0.5, M::start},
        {"13.9 from the end", 113.9, 0.2, 0.5, M::end},  {"14 from both", 154, 0.2, 0.7, M::scrub},
        {"empty timeline", 150, 0.2, 0.3, M::scrub},     {"loop off, at the start", 5, 0.0, 1.0, M::start},
        {"loop off, at the end", 190, 0.0, 1.0, M::end}, {"loop off, in the middle", 100, 0.0, 1.0, M::scrub},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WaterfallTimelineDrag drag;
        const auto r = drag.change(c.startX, c.startX, 200, c.regionStart, c.regionEnd);
        EXPECT_EQ(r.mode, c.mode);
        EXPECT_DOUBLE_EQ(r.fraction, std::clamp(c.startX / 200, 0.0, 1.0));
    }
    // A scrub keeps scrubbing over a handle and clamps; the mode ends with the drag.
    WaterfallTimelineDrag drag;
    drag.change(150, 150, 200, 0.2, 0.3);
    const auto over = drag.change(150, 41, 200, 0.2, 0.3);
    EXPECT_EQ(over.mode, M::scrub);
    EXPECT_EQ(drag.change(150, 500, 200, 0.2, 0.3).fraction, 1.0);
    EXPECT_EQ(drag.change(150, 0.5, 0.5, 0.2, 0.3).fraction, 0.5); // narrower than 1 point
    drag.end();
    EXPECT_FALSE(drag.mode());
    // Window: at least 2 wide and kept on the strip.
    EXPECT_EQ(timelineWindowSpan(1.0, 0.001, 200), (std::pair<double, double>{198.0, 2.0}));
    EXPECT_EQ(timelineWindowSpan(0.0, 0.5, 200), (std::pair<double, double>{0.0, 100.0}));
}

TEST(WaveformPreview, StrideRowsAlphaAndSpotlight)
{
    auto layer = [](int strokes, float amp) {
        WaveformLayer l;
        l.lengthSamples = 1000;
        l.strokes = std::vector<WaveformStroke>(std::size_t(strokes), WaveformStroke{amp});
        return l;
    };
    WaveformPreview pv;
    pv.totalSamples = 1000;
    for (int i = 0; i < 8; ++i)
        pv.layers.push_back(layer(10, 0.5f));
    const double alphas[] = {0.78, 0.42, 0.48, 0.54, 0.60, 0.62, 0.62, 0.62};
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_NEAR(pv.layerAlpha(i), alphas[i], 1e-12) << i;

    // 160 strokes give 80 marks, 159 give 159: count the mark tips along the centre line.
    auto marks = [&](int strokes) {
        WaveformPreview one;
        one.totalSamples = 1000;
        one.layers = {layer(strokes, 1.0f)};
        one.triangleMinBaseHalf = 0.0;
        one.triangleBaseScale = 0.2;
        const QImage img = one.image(QSize(1600, 100));
        int runs = 0;
        bool in = false;
        for (int x = 0; x < img.width(); ++x) {
            const bool painted = qAlpha(img.pixel(x, 30)) > 40;
            runs += painted && !in;
            in = painted;
        }
        return runs;
    };
    // Tips alternate up and down: the line above the centre crosses every second mark.
    EXPECT_EQ(marks(160), 40);
    EXPECT_EQ(marks(159), 80);

    // The spotlight brightens the marks under the playhead and not those 80 points away.
    WaveformPreview lit;
    lit.totalSamples = 1000;
    lit.layers = {layer(40, 1.0f)};
    lit.baseColor = Rgba::rgb(0.0, 0.0, 1.0);
    lit.cursorFrac = 0.5;
    const QImage img = lit.image(QSize(400, 100));
    lit.cursorFrac.reset();
    const QImage dark = lit.image(QSize(400, 100));
    const int y = 50;
    EXPECT_GT(qRed(img.pixel(195, y)), qRed(dark.pixel(195, y)) + 40);
    EXPECT_EQ(img.pixel(20, y), dark.pixel(20, y));
}

TEST(WaveformPreview, StrataAndCalmClampWhileTrianglesGrow)
{
    WaveformLayer l;
    l.lengthSamples = 1000;
    l.strokes = std::vector<WaveformStroke>(20, WaveformStroke{3.0f});
    for (WaveformStyle style : {WaveformStyle::strata, WaveformStyle::calm, WaveformStyle::drive}) {
        WaveformPreview pv;
        pv.totalSamples = 1000;
        pv.style = style;
        pv.layers = {l};
        const QImage loud = pv.image(QSize(200, 200));
        pv.layers[0].strokes = std::vector<WaveformStroke>(20, WaveformStroke{1.0f});
        const QImage one = pv.image(QSize(200, 200));
        if (style == WaveformStyle::drive)
            EXPECT_NE(loud, one);
        else
            EXPECT_EQ(loud, one) << int(style);
    }
}

} // namespace
