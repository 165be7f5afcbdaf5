// A long sketch paints what the window shows: the shapes a frame works out stay about as many
// as a short sketch's when the tape is 30 times longer, whole or zoomed in, and leaving out the
// shapes off screen changes no pixel of a long sketch either.

#include "canvas/painters/canvas_render.h"
#include "canvas/painters/shape_sink.h"
#include "canvas/painters/synthetic_scene.h"
#include "painter_test_scene.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace sorv {
namespace {

using namespace painter_test;

// Counts the shapes and the outline points handed to it; draws nothing.
class CountingSink final : public ShapeSink {
public:
    void fill(const QPainterPath& area, const QColor&) override { add(area.elementCount()); }
    void fillSilhouette(std::span<const QPointF> top, double, double, double, const QColor&) override
    {
        ++outlines;
        add(int(top.size()) + 2);
    }
    void strokeLine(std::span<const QPointF> line, const QPen&) override
    {
        ++outlines;
        add(int(line.size()));
    }
    void fillLeaf(const LeafOutline& leaf, const QColor&) override { add(leaf.curved ? 7 : 3); }
    void fillRibbon(std::span<const QPointF> a, std::span<const QPointF> b, const QColor&) override
    {
        add(int(a.size() + b.size()));
    }
    void fillDenseSilhouette(std::span<const QPointF> top, double, double, double, const QColor&) override
    {
        ++dense;
        add(int(top.size()) + 2);
    }
    void strokeDenseLine(std::span<const QPointF> line, const QPen&) override
    {
        ++dense;
        add(int(line.size()));
    }

    long shapes = 0, points = 0;
    long outlines = 0, dense = 0; // silhouettes and outlines handed on as plain ones, as dense ones

private:
    void add(int n)
    {
        ++shapes;
        points += n;
    }
};

// Scene M's takes, or the same takes laid over a tape `stretch` times as long (strokes as dense).
BrushWaveformState stretched(WaveformStyle style, double stretch, double zoom, SyntheticScene& scene)
{
    const double now = kStart + 1.0;
    scene.runTo(now, 0.4, style, zoom);
    BrushWaveformState s = scene.state(style, 1920, 1080, zoom, 0.4);
    s.leafJuice = nullptr;
    if (stretch != 1.0) {
        for (std::size_t i = 0; i < s.layers.size(); ++i) {
            const WaveformLayer& l = s.layers[i];
            s.layers[i] = SyntheticScene::makeLayer(double(l.startSample) / 48000.0 * stretch,
                                                    double(l.lengthSamples) / 48000.0 * stretch, int(i),
                                                    l.createdAt.seconds, 1 << 20);
        }
        s.totalSamples = std::int64_t(double(s.totalSamples) * stretch);
    }
    return s;
}

CountingSink count(const BrushWaveformState& s)
{
    const RowsFrame rows = prepareRows(s, kStart + 1.0, 0.0);
    CountingSink sink;
    for (const DrawItem& item : rows.items)
        layerShapes(sink, s, item, rows.frame);
    return sink;
}

class LongTakes : public ::testing::TestWithParam<WaveformStyle> {};

TEST_P(LongTakes, AFrameWorksOutAboutAsManyShapesAsAShortSketchsAtEveryZoom)
{
    for (const double zoom : {1.0, 16.0, 64.0}) {
        SyntheticScene shortScene(SceneSize::M, kStart), longScene(SceneSize::M, kStart);
        const CountingSink few = count(stretched(GetParam(), 1.0, zoom, shortScene));
        const CountingSink many = count(stretched(GetParam(), 30.0, zoom, longScene));
        ASSERT_GT(few.points, 0) << zoom;
        // Zoomed in, the long sketch shows 30 times more of the tape than the short one: its
        // outlines still have no more points than a few times the short one's whole (without
        // thinning, 30 times as many).
        EXPECT_LE(double(many.points), 4.0 * double(std::max(few.points, count(stretched(GetParam(), 1.0, 1.0,
                                                                                         shortScene)).points)))
            << styleName(GetParam()) << " zoom " << zoom << ": " << many.points << " points against " << few.points;
    }
}

TEST_P(LongTakes, CullingChangesNoVisiblePixelOfALongSketch)
{
    for (const double zoom : {1.0, 16.0, 64.0}) {
        for (const double cursor : {0.02, 0.5, 0.97}) {
            SyntheticScene scene(SceneSize::M30, kStart);
            scene.runTo(kStart + 1, cursor, GetParam(), zoom);
            BrushWaveformState s = scene.state(GetParam(), 480, 270, zoom, cursor);
            s.leafJuice = nullptr;
            BrushWaveformState all = s;
            all.cullOffscreen = false;
            const auto render = [](const BrushWaveformState& st) {
                QImage img(int(st.width), int(st.height), QImage::Format_ARGB32_Premultiplied);
                img.fill(Qt::transparent);
                QPainter p(&img);
                paintMain(p, st, kStart + 1);
                return img;
            };
            EXPECT_TRUE(render(s) == render(all)) << styleName(GetParam()) << " zoom " << zoom << " at " << cursor;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Canvas, LongTakes, ::testing::ValuesIn(kRowStyles));

TEST(LongTakes, ALongCalmOutlineWithAPointToAPixelIsDrawnAsADenseOne)
{
    // The painter's rasteriser spends many times a frame on an outline that zigzags from pixel to
    // pixel, so a long take's (thinned to the screen, or zoomed in part way with more points in
    // the view than it has pixel columns) goes to the sinks' dense calls, which fill it
    // themselves; a short take's outline is drawn as it always was, so its picture stays the same.
    enum class Dense { none, some, all }; // of the layers in view
    struct Case {
        SceneSize size;
        double stretch, zoom;
        Dense dense;
    };
    // 30 minutes at zoom 16 has about a point to a pixel: the layers that fill the view are
    // dense, those that begin or end within it not.
    for (const Case c : {Case{SceneSize::M, 1.0, 1.0, Dense::none}, Case{SceneSize::M, 1.0, 16.0, Dense::none},
                         Case{SceneSize::M, 30.0, 1.0, Dense::all}, Case{SceneSize::M, 30.0, 16.0, Dense::all},
                         Case{SceneSize::M30, 1.0, 1.0, Dense::all}, Case{SceneSize::M30, 1.0, 16.0, Dense::some},
                         Case{SceneSize::M30, 1.0, 64.0, Dense::none}}) {
        SyntheticScene scene(c.size, kStart);
        const CountingSink drawn = count(stretched(WaveformStyle::calm, c.stretch, c.zoom, scene));
        const std::string name = std::string(c.size == SceneSize::M ? "scene M" : "30 minutes") + " ×" +
            std::to_string(int(c.stretch)) + " at zoom " + std::to_string(int(c.zoom));
        EXPECT_EQ(drawn.outlines == 0, c.dense == Dense::all) << name;
        EXPECT_EQ(drawn.dense == 0, c.dense == Dense::none) << name;
        EXPECT_GT(drawn.outlines + drawn.dense, 0) << name;
    }
}

TEST(LongTakes, AShortSketchIsNeverThinned)
{
    EXPECT_EQ(crowdThinning(8.0, 9.0), 0);
    EXPECT_EQ(crowdThinning(std::nan(""), 9.0), 0);
    EXPECT_EQ(crowdThinning(1e30, 9.0), 1 << 20);
    EXPECT_EQ(crowdThinning(40.0, 9.0), 4);
}

} // namespace
} // namespace sorv
