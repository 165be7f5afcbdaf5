// The painted canvas's frames are painted off the frame path: starting one never waits for the
// painting, the newest finished picture stays up meanwhile, and the next picture shows the
// state, simulations included, of the step it was started from, however far the simulations
// have been stepped while it painted.

#include "canvas/painters/brush_waveform_source.h"
#include "canvas/painters/strip_paint.h"
#include "canvas/painters/synthetic_scene.h"
#include "canvas/view/brush_waveform_view.h"
#include "canvas/view/canvas_frame_painter.h"
#include "support/patience.h"

#include <QDeadlineTimer>
#include <QQuickWindow>
#include <QSemaphore>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace sorv {
namespace {

constexpr int kW = 320, kH = 200;
constexpr double kCursor = 0.4;
const double kStart = SyntheticScene::referenceStart();

BrushWaveformState sceneState(const SyntheticScene& scene, WaveformStyle style)
{
    BrushWaveformState s = scene.state(style, kW, kH, 1.0, kCursor);
    s.leafJuice = nullptr; // its bookkeeping would differ between two paints of one date
    return s;
}

// What the painter draws of a scene of its own stepped to `now`, straight.
QImage reference(WaveformStyle style, double now)
{
    SyntheticScene twin(SceneSize::S, kStart);
    twin.runTo(now, kCursor, style, 1.0);
    QImage image(kW, kH, QImage::Format_ARGB32_Premultiplied);
    paintMainInStrips(image, sceneState(twin, style), now, *QThreadPool::globalInstance(), nullptr, true);
    return image;
}

TEST(CanvasFrames, AFramePaintsWithoutHoldingTheCallerFromItsOwnCopyOfTheState)
{
    // A pool of one thread, held by a gate: a frame's strips can't paint until it opens.
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    std::atomic<int> finished{0};
    CanvasFramePainter frames(pool, [&] { ++finished; });
    // The painting thread tells of a frame just after handing it back, so finish() may return first.
    const auto told = [&](int count) {
        const QDeadlineTimer deadline(sorv::test::kPatienceMs);
        while (finished.load() < count && !deadline.hasExpired())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return finished.load();
    };
    SyntheticScene scene(SceneSize::S, kStart);

    scene.runTo(kStart + 1.0, kCursor, WaveformStyle::grass, 1.0);
    frames.start(sceneState(scene, WaveformStyle::grass), kStart + 1.0, QSize(kW, kH), 1.0);
    frames.finish();
    EXPECT_FALSE(frames.painting());
    EXPECT_EQ(frames.pictureDate(), kStart + 1.0);
    const QImage firstPicture = frames.picture().copy();
    EXPECT_EQ(firstPicture, reference(WaveformStyle::grass, kStart + 1.0));

    QSemaphore gate, held;
    bool opened = false;
    pool.start([&] {
        held.release();
        gate.acquire();
    });
    held.acquire();
    struct Opener {
        QSemaphore& gate;
        bool& opened;
        ~Opener()
        {
            if (!opened)
                gate.release(); // never leave the pool held, whatever fails
        }
    } opener{gate, opened};

    // Started while the pool is held, so it cannot be done; meanwhile the owner steps the
    // simulations on (the bees, gnats, seeds and wake all move) and drops the state.
    scene.runTo(kStart + 2.0, kCursor, WaveformStyle::grass, 1.0);
    {
        const BrushWaveformState second = sceneState(scene, WaveformStyle::grass);
        frames.start(second, kStart + 2.0, QSize(kW, kH), 1.0);
    }
    EXPECT_TRUE(frames.painting());
    EXPECT_FALSE(frames.adopt());
    scene.runTo(kStart + 3.0, kCursor, WaveformStyle::grass, 1.0);
    EXPECT_EQ(frames.pictureDate(), kStart + 1.0) << "the finished picture stays up";
    EXPECT_EQ(frames.picture(), firstPicture);
    EXPECT_EQ(told(1), 1);

    gate.release();
    opened = true;
    frames.finish();
    EXPECT_EQ(told(2), 2);
    EXPECT_EQ(frames.pictureDate(), kStart + 2.0);
    EXPECT_EQ(frames.picture(), reference(WaveformStyle::grass, kStart + 2.0))
        << "the picture of the step it started from";
    EXPECT_EQ(frames.framesPainted(), 2u);
}

class SceneSource : public QObject, public BrushWaveformSource {
    Q_OBJECT
    Q_INTERFACES(sorv::BrushWaveformSource)
public:
    const BrushWaveformState& brushWaveformState() const override { return state; }
    BrushWaveformState state;
};

// A canvas on the painted path filling a shown window, its clock at `date`.
struct PaintedCanvas {
    PaintedCanvas()
    {
        window.resize(kW, kH);
        view = new BrushWaveformView(window.contentItem());
        view->setGpuUse(BrushWaveformView::GpuUse::never);
        view->setSize(QSizeF(kW, kH));
        view->setClock([this] { return date; });
        window.show();
    }
    double date = kStart; // outlives the view, whose clock reads it
    QQuickWindow window;
    BrushWaveformView* view = nullptr;
};

TEST(CanvasFrames, TheWindowShowsEachStepsPictureOnceItIsPainted)
{
    PaintedCanvas canvas;
    BrushWaveformView* view = canvas.view;
    QQuickWindow& window = canvas.window;
    double& date = canvas.date;
    SyntheticScene scene(SceneSize::S, kStart);
    SceneSource source;
    source.state = sceneState(scene, WaveformStyle::grass);
    // The owner steps the simulations on the tick, as the recording screen does.
    QObject::connect(view, &BrushWaveformView::frameTick, &source, [&](double now) {
        scene.runTo(now, kCursor, WaveformStyle::grass, 1.0);
        source.state = sceneState(scene, WaveformStyle::grass);
    });
    view->setSource(&source);

    // The first frame is painted before the step returns: the window never shows it blank.
    view->mainFrame();
    EXPECT_EQ(view->frames().pictureDate(), kStart);
    for (int i = 1; i <= 4; ++i) {
        date = kStart + i / 24.0;
        view->mainFrame();
        const QImage shown = window.grabWindow();
        EXPECT_FALSE(shown.isNull());
        EXPECT_LE(view->shownPictureDate(), date) << "a picture of this step or one before it";
    }

    // Once done, what the window shows is the picture of the last step's state.
    view->finishPicture();
    window.grabWindow();
    EXPECT_EQ(view->shownPictureDate(), date);
    EXPECT_EQ(view->frames().picture(), reference(WaveformStyle::grass, date));
}

// The owner may leave out what lies under the canvas only while a painted picture over an opaque
// backdrop shows: not before the first picture, not over a transparent backdrop, and not once
// the picture has gone (a hidden canvas drops it).
TEST(CanvasFrames, OnlyAPaintedPictureOverAnOpaqueBackdropCoversWhatLiesUnder)
{
    PaintedCanvas canvas;
    BrushWaveformView* view = canvas.view;
    double& date = canvas.date;
    SyntheticScene scene(SceneSize::S, kStart);
    EXPECT_FALSE(view->opaqueCover());

    const struct {
        QColor backdrop;
        bool visible;
        bool covers;
    } cases[] = {{Qt::transparent, true, false}, {QColor(18, 52, 86), true, true}, {QColor(18, 52, 86), false, false}};
    for (const auto& c : cases) {
        view->setVisible(c.visible);
        view->setBackdrop(c.backdrop);
        view->setState(sceneState(scene, WaveformStyle::watercolor));
        date += 1.0 / 24.0;
        view->mainFrame();
        view->finishPicture();
        EXPECT_EQ(view->opaqueCover(), c.covers) << c.backdrop.name(QColor::HexArgb).toStdString() << c.visible;
    }
}

} // namespace
} // namespace sorv

#include "frame_painter_test.moc"
