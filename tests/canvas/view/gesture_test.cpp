// The canvas gesture and the loop grips through synthetic mouse and touch events on an
// offscreen window, and the view's timelines.

#include "canvas/painters/cursor_feel.h"
#include "canvas/painters/leaf_juice.h"
#include "canvas/view/brush_waveform_view.h"
#include "canvas/view/cursor_overlay_item.h"
#include "canvas/view/leaf_pop_item.h"
#include "canvas/view/loop_marker_handle.h"
#include "support/frames.h"

#include <QPointingDevice>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace sorv {
namespace {

enum class Input { mouse, touch };

// The software scene graph renders in the offscreen test window.
class SoftwareScene : public ::testing::Environment {
public:
    void SetUp() override { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }
};
const auto* const softwareScene = ::testing::AddGlobalTestEnvironment(new SoftwareScene);

// One press, some moves and a release at points of the canvas; `between` runs after the
// given number of moves (to start or stop a pinch mid-touch).
struct Touch {
    QPoint press;
    std::vector<QPoint> moves;
    QPoint release;
};

class Canvas {
public:
    explicit Canvas(BrushWaveformState s = {})
    {
        window.resize(320, 200);
        view = new BrushWaveformView(window.contentItem());
        view->setSize(QSizeF(320, 200));
        view->setState(std::move(s));
        window.show();
        exposed = QTest::qWaitForWindowExposed(&window);
    }

    void press(Input in, QPoint p)
    {
        if (in == Input::mouse)
            QTest::mousePress(&window, Qt::LeftButton, {}, p);
        else
            QTest::touchEvent(&window, device).press(0, p, &window);
        deliverTouch(in);
    }
    void move(Input in, QPoint p)
    {
        if (in == Input::mouse)
            QTest::mouseMove(&window, p);
        else
            QTest::touchEvent(&window, device).move(0, p, &window);
        deliverTouch(in);
    }
    // Qt Quick holds touch moves back until the next frame (only the last is delivered); a
    // frame after each one hands every change to the items, as a slow finger would.
    void deliverTouch(Input in)
    {
        if (in == Input::touch) {
            EXPECT_TRUE(sorv::test::nextFrame(window)) << "no frame came to hand the move on";
        }
    }
    void release(Input in, QPoint p)
    {
        if (in == Input::mouse)
            QTest::mouseRelease(&window, Qt::LeftButton, {}, p);
        else
            QTest::touchEvent(&window, device).release(0, p, &window);
    }
    void run(Input in, const Touch& t, const std::function<void(std::size_t)>& between = {})
    {
        press(in, t.press);
        for (std::size_t i = 0; i < t.moves.size(); ++i) {
            if (between)
                between(i);
            move(in, t.moves[i]);
        }
        if (between)
            between(t.moves.size());
        release(in, t.release);
    }

    static QPointingDevice* device;
    QQuickWindow window;
    BrushWaveformView* view = nullptr;
    bool exposed = false;
};

QPointingDevice* Canvas::device = nullptr;

class CanvasInput : public ::testing::TestWithParam<Input> {
protected:
    static void SetUpTestSuite()
    {
        if (!Canvas::device)
            Canvas::device = QTest::createTouchDevice();
    }
};

struct Spies {
    explicit Spies(BrushWaveformView* v)
        : tap(v, &BrushWaveformView::tapped), start(v, &BrushWaveformView::scrubStarted),
          change(v, &BrushWaveformView::scrubChanged), end(v, &BrushWaveformView::scrubEnded),
          loopStart(v, &BrushWaveformView::loopStartDragged), loopEnd(v, &BrushWaveformView::loopEndDragged)
    {}
    QSignalSpy tap, start, change, end, loopStart, loopEnd;
};

TEST_P(CanvasInput, TapsAndScrubsFollowTheThreshold)
{
    const struct {
        const char* name;
        Touch touch;
        int taps, starts, changes, ends;
        double firstX; // fx of the tap or of the scrub's start
    } cases[] = {
        {"still", {{100, 100}, {}, {100, 100}}, 1, 0, 0, 0, 0.3},
        {"within", {{100, 100}, {{103, 100}, {97, 100}}, {103, 100}}, 1, 0, 0, 0, 0.31},
        {"exactly four", {{100, 100}, {{104, 100}}, {104, 100}}, 1, 0, 0, 0, 0.313333},
        {"five", {{100, 100}, {{105, 100}}, {105, 100}}, 0, 1, 0, 1, 0.316667},
        {"vertical only", {{100, 20}, {{100, 150}, {101, 190}}, {101, 190}}, 1, 0, 0, 0, 0.303333},
        {"scrub", {{100, 100}, {{110, 100}, {150, 80}, {200, 60}}, {200, 60}}, 0, 1, 2, 1, 0.333333},
    };
    for (const auto& c : cases) {
        Canvas canvas;
        Spies spies(canvas.view);
        canvas.run(GetParam(), c.touch);
        EXPECT_EQ(spies.tap.count(), c.taps) << c.name;
        EXPECT_EQ(spies.start.count(), c.starts) << c.name;
        EXPECT_EQ(spies.change.count(), c.changes) << c.name;
        EXPECT_EQ(spies.end.count(), c.ends) << c.name;
        const QSignalSpy& first = c.taps ? spies.tap : spies.start;
        ASSERT_EQ(first.count(), 1) << c.name;
        EXPECT_NEAR(first.at(0).at(0).toDouble(), c.firstX, 1e-5) << c.name;
        const double fy = first.at(0).at(1).toDouble();
        EXPECT_GE(fy, 0.0);
        EXPECT_LE(fy, 1.0);
    }
}

TEST_P(CanvasInput, FractionsFollowTheCameraAndStayInRange)
{
    const struct {
        double zoomX;
        int x;
        double fx;
    } cases[] = {{2, 10, 0.25}, {2, 310, 0.75}, {2, 0, 0.25 - 1.0 / 60}, {1, 3, 0.0}, {1, 317, 1.0}};
    for (const auto& c : cases) {
        BrushWaveformState s;
        s.zoomX = c.zoomX;
        Canvas canvas(s);
        Spies spies(canvas.view);
        canvas.run(GetParam(), {{c.x, 1}, {}, {c.x, 199}});
        ASSERT_EQ(spies.tap.count(), 1) << c.x;
        EXPECT_NEAR(spies.tap.at(0).at(0).toDouble(), c.fx, 1e-9) << c.x;
        EXPECT_NEAR(spies.tap.at(0).at(1).toDouble(), 199.0 / 200, 1e-9) << c.x;
    }
}

TEST_P(CanvasInput, APinchStandsTheGestureAside)
{
    // A pinch during the touch: nothing is reported while it lasts; after it the touch is
    // armed afresh, so a small travel still ends in a tap.
    {
        Canvas canvas;
        Spies spies(canvas.view);
        canvas.run(GetParam(), {{100, 100}, {{102, 100}, {180, 100}, {183, 100}}, {184, 100}}, [&](std::size_t i) {
            if (i == 1)
                canvas.view->setZoomInteracting(true);
            if (i == 2)
                canvas.view->setZoomInteracting(false);
        });
        EXPECT_EQ(spies.start.count(), 0);
        ASSERT_EQ(spies.tap.count(), 1);
    }
    // A scrub cut short by a pinch that ends before the lift reports its end.
    {
        Canvas canvas;
        Spies spies(canvas.view);
        canvas.run(GetParam(), {{100, 100}, {{120, 100}, {140, 100}}, {140, 100}}, [&](std::size_t i) {
            if (i == 2) {
                canvas.view->setZoomInteracting(true);
                canvas.view->setZoomInteracting(false);
            }
        });
        EXPECT_EQ(spies.start.count(), 1);
        EXPECT_EQ(spies.end.count(), 1);
        EXPECT_EQ(spies.tap.count(), 0);
    }
    // A pinch that takes over a running scrub ends it, whether the finger moves on or lifts
    // while the pinch goes on: the engine never stays scrubbing with playback paused. A touch
    // that never scrubbed ends in nothing.
    const struct {
        const char* name;
        Touch touch;
        int starts, ends;
    } overtaken[] = {
        {"lift", {{100, 100}, {{120, 100}}, {140, 100}}, 1, 1},
        {"move on", {{100, 100}, {{120, 100}, {160, 100}, {200, 100}}, {200, 100}}, 1, 1},
        {"still", {{100, 100}, {{101, 100}}, {140, 100}}, 0, 0},
    };
    for (const auto& c : overtaken) {
        Canvas canvas;
        Spies spies(canvas.view);
        canvas.run(GetParam(), c.touch, [&](std::size_t i) {
            if (i == 1)
                canvas.view->setZoomInteracting(true);
        });
        EXPECT_EQ(spies.start.count(), c.starts) << c.name;
        EXPECT_EQ(spies.change.count(), 0) << c.name;
        EXPECT_EQ(spies.end.count(), c.ends) << c.name;
        EXPECT_EQ(spies.tap.count(), 0) << c.name;
    }
}

TEST_P(CanvasInput, GripDragsScaleWithZoomAndNeverScrub)
{
    const struct {
        double zoomX, zoomCenter, frac;
        int dx;
        double expected;
    } cases[] = {
        {1, 0.5, 0.2, 150, 0.7}, // w = 300: half the width is half the timeline
        {2, 0.5, 0.4, 150, 0.65}, // at zoom 2 a quarter
        {0.5, 0.5, 0.3, 60, 0.5}, // below zoom 1 the drag maps as at zoom 1
        {1, 0.5, 0.8, 120, 1.0}, // clamped
    };
    for (const auto& c : cases) {
        BrushWaveformState s{};
        s.zoomX = c.zoomX;
        s.zoomCenter = c.zoomCenter;
        s.loopStartFrac = c.frac;
        Canvas canvas(s);
        Spies spies(canvas.view);
        const QPoint grip(int(std::round(canvas.view->state().xForFrac(c.frac))), 132);
        canvas.run(GetParam(), {grip, {grip + QPoint(c.dx / 2, 3), grip + QPoint(c.dx, 5)}, grip + QPoint(c.dx, 5)});
        ASSERT_GE(spies.loopStart.count(), 2) << c.zoomX;
        EXPECT_NEAR(spies.loopStart.last().at(0).toDouble(), c.expected, 1e-9) << c.zoomX;
        EXPECT_EQ(spies.loopEnd.count(), 0);
        EXPECT_EQ(spies.start.count() + spies.tap.count() + spies.change.count() + spies.end.count(), 0);
        // The grip does not move itself: the next drag starts from the owner's fraction.
        EXPECT_EQ(canvas.view->state().loopStartFrac, c.frac);
    }
}

INSTANTIATE_TEST_SUITE_P(Canvas, CanvasInput, ::testing::Values(Input::mouse, Input::touch),
                         [](const auto& info) { return info.param == Input::mouse ? "mouse" : "touch"; });

TEST(CanvasView, FirstFrameCallsNoTickAndLaterDatesOneEach)
{
    Canvas canvas;
    double clock = 100.0;
    canvas.view->setClock([&] { return clock; });
    QSignalSpy ticks(canvas.view, &BrushWaveformView::frameTick);
    canvas.view->mainFrame();
    EXPECT_EQ(ticks.count(), 0);
    canvas.view->mainFrame(); // the same date again
    EXPECT_EQ(ticks.count(), 0);
    clock = 100.05;
    canvas.view->mainFrame();
    ASSERT_EQ(ticks.count(), 1);
    EXPECT_EQ(ticks.at(0).at(0).toDouble(), 100.05);
}

TEST(CanvasView, LayersComeAndGoWithTheirState)
{
    LeafJuice juice(100.0);
    CursorFeel feel;
    BrushWaveformState s;
    s.style = WaveformStyle::watercolor;
    s.leafJuice = &juice;
    s.cursorFeel = &feel;
    s.playhead = 0.5;
    s.loopEndFrac = 0.7;
    s.liveLayer.emplace(); // a take records: its leaves may pop
    Canvas canvas(s);
    EXPECT_TRUE(canvas.view->leafPopItem()->isVisible());
    EXPECT_TRUE(canvas.view->overlayItem()->isVisible());
    EXPECT_TRUE(canvas.view->overlayItem()->running());
    EXPECT_LT(canvas.view->overlayItem()->width(), 200); // a small item, not the whole canvas
    EXPECT_FALSE(canvas.view->startHandle()->isVisible());
    EXPECT_TRUE(canvas.view->endHandle()->isVisible());

    // With nothing alive the pops' layer is not drawn over the canvas.
    s.liveLayer.reset();
    canvas.view->setState(s);
    EXPECT_FALSE(canvas.view->leafPopItem()->isVisible());
    EXPECT_TRUE(canvas.view->overlayItem()->isVisible());

    s.liveLayer.emplace();
    s.reduceMotion = true;
    s.playhead.reset();
    canvas.view->setState(s);
    EXPECT_FALSE(canvas.view->leafPopItem()->isVisible());
    EXPECT_FALSE(canvas.view->overlayItem()->isVisible());
    EXPECT_FALSE(canvas.view->overlayItem()->running());
}

} // namespace
} // namespace sorv
