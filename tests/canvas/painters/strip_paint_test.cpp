// The painted canvas's faster paths against its one-core painter: recorded shapes replay to the
// same pixels, strips on a pool match the whole paint, and the calm layer cache repaints
// exactly when the committed layers' shapes change.

#include "canvas/painters/calm_layer_cache.h"
#include "canvas/painters/canvas_render.h"
#include "canvas/painters/coverage_sink.h"
#include "canvas/painters/shape_recorder.h"
#include "canvas/painters/strip_paint.h"
#include "canvas/painters/synthetic_scene.h"
#include "support/picture_difference.h"
#include "painter_test_scene.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace sorv {
namespace {

using namespace painter_test;

constexpr int kStripW = SceneFrame::kWidth, kStripH = SceneFrame::kHeight;

QImage blank(int w = kStripW, int h = kStripH)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

QImage painterPicture(SceneSize size, WaveformStyle style, double zoom, bool live)
{
    SceneFrame f(size, style, zoom, live);
    QImage img = blank();
    QPainter p(&img);
    paintMain(p, f.state, f.now);
    return img;
}

QImage stripPicture(SceneSize size, WaveformStyle style, double zoom, bool live, QThreadPool& pool,
                    CalmLayerCache* cache = nullptr)
{
    SceneFrame f(size, style, zoom, live);
    QImage img(kStripW, kStripH, QImage::Format_ARGB32_Premultiplied);
    paintMainInStrips(img, f.state, f.now, pool, cache, true);
    return img;
}

// The middle two thirds of each picture, `left` on the left, on the canvas's dark ground, into
// <build>/screenshots for a person to look at.
void saveMiddlesSideBySide(const QImage& left, const QImage& right, const QString& name)
{
    const QString folder = qEnvironmentVariable("SORV_BINARY_DIR") + "/screenshots";
    if (!QDir().mkpath(folder))
        return;
    const QRect middle(kStripW / 6, 0, kStripW * 2 / 3, kStripH);
    QImage both(2 * middle.width(), middle.height(), QImage::Format_RGB32);
    both.fill(QColor(24, 24, 32));
    QPainter p(&both);
    p.drawImage(QPoint(0, 0), left, middle);
    p.drawImage(QPoint(middle.width(), 0), right, middle);
    p.end();
    both.save(folder + "/" + name);
}

TEST(ShapeRecorder, ReplayPaintsWhatTheLayersPaintDirectly)
{
    for (const WaveformStyle style : kRowStyles) {
        for (const double zoom : {1.0, 16.0}) {
            SceneFrame f(SceneSize::M, style, zoom, false);
            f.state.leafJuice = nullptr; // the engine's bookkeeping would differ on a second pass
            const RowsFrame rows = prepareRows(f.state, f.now, 0.0);
            QImage direct = blank(), replayed = blank();
            {
                QPainter p(&direct);
                paintRowsAround(p, f.state, rows.camera, [&](QPainter& lp) {
                    for (const DrawItem& item : rows.items)
                        paintLayer(lp, f.state, item, rows.frame);
                });
            }
            ShapeRecorder shapes;
            for (const DrawItem& item : rows.items)
                layerShapes(shapes, f.state, item, rows.frame);
            ASSERT_GT(shapes.size(), 0u);
            {
                QPainter p(&replayed);
                paintRowsAround(p, f.state, rows.camera, [&](QPainter& lp) {
                    lp.setPen(Qt::NoPen);
                    CoverageSink sink(lp);
                    shapes.replay(sink);
                });
            }
            EXPECT_TRUE(direct == replayed) << styleName(style) << " zoom " << zoom;
        }
    }
}

TEST(PainterSink, ReachesOnlyAreasThatMeetItsStrip)
{
    // A strip of device rows [100, 140) of a picture at device pixel ratio 2, painted in the
    // picture's logical coordinates as the strips are: logical rows [50, 70).
    QImage strip(200, 40, QImage::Format_ARGB32_Premultiplied);
    strip.setDevicePixelRatio(2.0);
    QPainter p(&strip);
    p.translate(0.0, -50.0);
    const PainterSink sink(p);
    const struct {
        QRectF area;
        bool reaches;
    } cases[] = {
        {{10, 55, 5, 5}, true}, // inside
        {{10, 40, 5, 12}, true}, // across the top edge
        {{10, 69, 5, 10}, true}, // across the bottom edge
        {{10, 40, 5, 9.7}, true}, // within the antialiasing pixel above
        {{10, 40, 5, 9}, false}, // a device pixel beyond it
        {{10, 30, 5, 5}, false}, // above
        {{10, 75, 5, 5}, false}, // below
        {{120, 55, 5, 5}, false}, // right of the picture
    };
    for (const auto& c : cases)
        EXPECT_EQ(sink.reaches(c.area), c.reaches) << c.area.y() << " height " << c.area.height();
    EXPECT_TRUE(static_cast<const ShapeSink&>(ShapeRecorder()).reaches(QRectF(10, 30, 5, 5)))
        << "a sink that keeps its shapes for later must be given all of them";
}

TEST(StripPaint, StripsOnThePoolMatchThePainter)
{
    QThreadPool pool;
    pool.setMaxThreadCount(4);
    for (const WaveformStyle style : kRowStyles)
        for (const SceneSize size : {SceneSize::S, SceneSize::M})
            for (const double zoom : {1.0, 16.0})
                for (const bool live : {false, true}) {
                    const auto d = test::pictureDifference(painterPicture(size, style, zoom, live),
                                                           stripPicture(size, style, zoom, live, pool));
                    EXPECT_TRUE(test::withinCanvasTolerance(d))
                        << styleName(style) << " zoom " << zoom << (live ? " live: " : ": ") << d.describe();
                }
}

TEST(StripPaint, StripsOfALongSketchMatchThePainter)
{
    // Scene L: the styles whose leaves and blades the strips fill themselves, thousands deep.
    QThreadPool pool;
    pool.setMaxThreadCount(4);
    for (const WaveformStyle style : {WaveformStyle::watercolor, WaveformStyle::grass})
        for (const double zoom : {1.0, 16.0}) {
            const QImage painted = painterPicture(SceneSize::L, style, zoom, false);
            const QImage strips = stripPicture(SceneSize::L, style, zoom, false, pool);
            const auto d = test::pictureDifference(painted, strips);
            EXPECT_TRUE(test::withinCanvasTolerance(d)) << styleName(style) << " zoom " << zoom << ": " << d.describe();
            saveMiddlesSideBySide(painted, strips,
                                  QString("strips-vs-painter-%1-L-%2.png").arg(styleName(style)).arg(int(zoom)));
            std::printf("%s %g %s\n", styleName(style), zoom, d.describe().c_str());
        }
}

TEST(StripPaint, APictureIsTheSameHoweverManyStripsPaintIt)
{
    // Leaves, blades and calm outlines cut by strip edges (a long calm outline's strokes left out
    // where they miss a strip): every row comes out the same from any strip.
    QThreadPool one, three;
    one.setMaxThreadCount(1);
    three.setMaxThreadCount(3);
    const struct {
        WaveformStyle style;
        SceneSize size;
    } cases[] = {
        {WaveformStyle::watercolor, SceneSize::M},
        {WaveformStyle::grass, SceneSize::M},
        {WaveformStyle::calm, SceneSize::M},
        {WaveformStyle::calm, SceneSize::M30},
    };
    for (const auto& c : cases)
        for (const double zoom : {1.0, 16.0})
            EXPECT_TRUE(stripPicture(c.size, c.style, zoom, false, one) ==
                        stripPicture(c.size, c.style, zoom, false, three))
                << styleName(c.style) << (c.size == SceneSize::M ? " M" : " M30") << " zoom " << zoom;
}

TEST(StripPaint, SceneStylesPaintWholeAsThePainterDoes)
{
    QThreadPool pool;
    pool.setMaxThreadCount(2);
    for (const WaveformStyle style : {WaveformStyle::drive, WaveformStyle::wall})
        EXPECT_TRUE(painterPicture(SceneSize::M, style, 1.0, false) ==
                    stripPicture(SceneSize::M, style, 1.0, false, pool))
            << styleName(style);
}

TEST(CalmLayerCache, RepaintsOnlyWhenTheCommittedLayersChange)
{
    QThreadPool pool;
    pool.setMaxThreadCount(3);
    CalmLayerCache cache;
    // A take records: the committed layers below and above it are painted once, then reused.
    const QImage first = stripPicture(SceneSize::M, WaveformStyle::calm, 1.0, true, pool, &cache);
    const int painted = cache.paints();
    EXPECT_GE(painted, 1);
    const QImage again = stripPicture(SceneSize::M, WaveformStyle::calm, 1.0, true, pool, &cache);
    EXPECT_EQ(cache.paints(), painted);
    EXPECT_TRUE(first == again);
    const auto d = test::pictureDifference(painterPicture(SceneSize::M, WaveformStyle::calm, 1.0, true), again);
    EXPECT_TRUE(test::withinCanvasTolerance(d)) << d.describe();

    // A zoom moves every shape: painted again, and the picture follows.
    const QImage zoomed = stripPicture(SceneSize::M, WaveformStyle::calm, 16.0, true, pool, &cache);
    EXPECT_GT(cache.paints(), painted);
    const auto dz = test::pictureDifference(painterPicture(SceneSize::M, WaveformStyle::calm, 16.0, true), zoomed);
    EXPECT_TRUE(test::withinCanvasTolerance(dz)) << dz.describe();

    // One committed stroke changes: that run is painted again.
    const int beforeEdit = cache.paints();
    SceneFrame f(SceneSize::M, WaveformStyle::calm, 16.0, true);
    std::vector<WaveformStroke> halved = f.state.layers.front().strokes.values();
    for (WaveformStroke& st : halved)
        st.amplitude *= 0.5f;
    f.state.layers.front().strokes = std::move(halved);
    QImage edited(kStripW, kStripH, QImage::Format_ARGB32_Premultiplied);
    paintMainInStrips(edited, f.state, f.now, pool, &cache, true);
    EXPECT_GT(cache.paints(), beforeEdit);
    EXPECT_FALSE(edited == zoomed);
}

TEST(CalmLayerCache, KeepsItsPictureWhileTheCameraMovesLessThanTheFillCanTell)
{
    // A camera easing to rest moves by ever smaller fractions of a pixel, frame after frame: by
    // less than the fill's grid the picture is the same, by half a pixel it moves.
    struct Case {
        double pixels;
        bool repaints;
    };
    for (const Case c : {Case{1e-11, false}, Case{2.5e-10, false}, Case{0.5, true}}) {
        QThreadPool pool;
        pool.setMaxThreadCount(3);
        CalmLayerCache cache;
        const double zoom = 16.0;
        SceneFrame f(SceneSize::M30, WaveformStyle::calm, zoom, true);
        QImage picture(kStripW, kStripH, QImage::Format_ARGB32_Premultiplied);
        paintMainInStrips(picture, f.state, f.now, pool, &cache, true);
        const int painted = cache.paints();
        f.state.zoomCenter += c.pixels / (f.state.timelineWidth() * zoom);
        paintMainInStrips(picture, f.state, f.now, pool, &cache, true);
        EXPECT_EQ(cache.paints() > painted, c.repaints) << c.pixels << " px";
        QImage direct = blank();
        {
            QPainter p(&direct);
            paintMain(p, f.state, f.now);
        }
        const auto d = test::pictureDifference(direct, picture);
        EXPECT_TRUE(test::withinCanvasTolerance(d)) << c.pixels << " px: " << d.describe();
    }
}

} // namespace
} // namespace sorv
