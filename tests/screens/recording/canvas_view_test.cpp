// The canvas host's views on an offscreen window over a session on the offline engine: the
// zoom-pan gesture through synthetic touch, wheel and touchpad events (pinch limits and axis
// weights, the two-finger pan, scroll pinning, the region test, the two-touch gate), a scrub
// by mouse, the screen's keys, and the timelines sleeping while nothing moves (in virtual time).

#include "audio/sorv_audio_engine.h"
#include "canvas/painters/canvas_simulations.h"
#include "canvas/painters/synthetic_scene.h"
#include "canvas/view/brush_waveform_view.h"
#include "canvas/view/cursor_overlay_item.h"
#include "screens/recording/canvas/recording_canvas.h"
#include "session_fixture.h"
#include "support/manual_scheduler.h"
#include "support/qml_module.h"
#include "support/qml_theme.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <algorithm>
#include <limits>

namespace sorv::test {
namespace {

// The canvas's top left corner in the harness window, and its size.
constexpr QPoint kCanvas(116, 52);
constexpr QSize kCanvasSize(328, 276);

class CanvasView : public ::testing::Test {
protected:
    static inline QPointingDevice* touchscreen = nullptr;

    static void SetUpTestSuite()
    {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        registerTestQmlLook();
        touchscreen = QTest::createTouchDevice();
    }

    void SetUp() override { open(SessionFixture::newSketch()); }

    void open(SorvRecording sketch)
    {
        // The views let go of the last canvas before its session goes.
        view.setSource(QUrl());
        canvas.reset();
        sketch.sampleRate = 48000;
        sketch.channels = 2;
        sketch.lengthSamples = 60 * 48000;
        fx.open(sketch, EngineHarness::tape(48000, 300, 0.1f, sketch.lengthSamples));
        fx.session->ensurePlayerLoaded();
        fx.marks.clear();
        view.setSource(qmlFile("Sorv.Recording", "screens/recording", "CanvasHarness.qml"));
        ASSERT_EQ(view.status(), QQuickView::Ready) << view.errors().value(0).toString().toStdString();
        root = view.rootObject();
        canvas = std::make_unique<RecordingCanvas>(*fx.session, *fx.h->engine, fx.tweaks, sims);
        root->setProperty("canvas", QVariant::fromValue<QObject*>(canvas.get()));
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        canvas->frameTick(1.0);
    }

    // A point of the canvas given as fractions of its size.
    static QPoint at(double fx, double fy)
    {
        return kCanvas + QPoint(int(fx * kCanvasSize.width()), int(fy * kCanvasSize.height()));
    }

    void twoFingers(QPoint a0, QPoint b0, QPoint a1, QPoint b1, bool lift = true)
    {
        QTest::touchEvent(&view, touchscreen).press(0, a0, &view).press(1, b0, &view);
        QTest::touchEvent(&view, touchscreen).move(0, (a0 + a1) / 2, &view).move(1, (b0 + b1) / 2, &view);
        QTest::touchEvent(&view, touchscreen).move(0, a1, &view).move(1, b1, &view);
        if (lift)
            QTest::touchEvent(&view, touchscreen).release(0, a1, &view).release(1, b1, &view);
    }

    void wheel(QPoint p, QPoint pixels, QPoint angle, Qt::KeyboardModifiers mods = {},
               Qt::ScrollPhase phase = Qt::NoScrollPhase)
    {
        QWheelEvent e(p, view.mapToGlobal(p), pixels, angle, Qt::NoButton, mods, phase, false);
        QCoreApplication::sendEvent(&view, &e);
    }

    void native(Qt::NativeGestureType type, QPoint p, double value, QPointF delta = {})
    {
        QNativeGestureEvent e(type, QPointingDevice::primaryPointingDevice(), 2, p, p, view.mapToGlobal(p), value,
                              delta);
        QCoreApplication::sendEvent(&view, &e);
    }

    const ZoomPanCamera& camera() const { return canvas->camera(); }

    SessionFixture fx;
    CanvasSimulationSet sims{1.0};
    std::unique_ptr<RecordingCanvas> canvas;
    // Virtual time for the canvas's timelines, when a test hands them these (before the view,
    // which goes first).
    ManualScheduler scheduler;
    double now = 1000.0;
    QQuickView view;
    QQuickItem* root = nullptr;
};

TEST_F(CanvasView, PinchFollowsTheFingersAngleInCalmAndOnlyZoomsAcrossElsewhere)
{
    const struct {
        const char* what;
        SorvVibe vibe;
        QPoint a0, b0, a1, b1;
        double zoomX, zoomY;
    } cases[] = {
        {"side by side, calm", SorvVibe::calm, QPoint(250, 150), QPoint(280, 150), QPoint(220, 150), QPoint(310, 150),
         3, 1},
        {"one above the other, calm", SorvVibe::calm, QPoint(280, 120), QPoint(280, 150), QPoint(280, 90),
         QPoint(280, 180), 1, 3},
        {"diagonal, calm", SorvVibe::calm, QPoint(200, 150), QPoint(240, 190), QPoint(160, 110), QPoint(280, 230), 3,
         3},
        {"one above the other, sorv", SorvVibe::sorv, QPoint(280, 120), QPoint(280, 150), QPoint(280, 90),
         QPoint(280, 180), 3, 1},
        {"far apart, beyond the limit", SorvVibe::sorv, QPoint(280, 150), QPoint(282, 150), QPoint(120, 150),
         QPoint(440, 150), 64, 1},
    };
    for (const auto& c : cases) {
        SetUp();
        fx.tweaks.setVibe(c.vibe);
        twoFingers(c.a0, c.b0, c.a1, c.b1);
        EXPECT_NEAR(camera().zoomXTarget, c.zoomX, 0.02) << c.what;
        EXPECT_NEAR(camera().zoomYTarget, c.zoomY, 0.02) << c.what;
        EXPECT_FALSE(camera().zoomInteracting) << c.what;
        EXPECT_EQ(fx.marked("zoom-in"), 2) << c.what;
    }
}

TEST_F(CanvasView, TwoFingersPanTheContentAndCloseTheGateWhileDown)
{
    fx.tweaks.setVibe(SorvVibe::calm);
    twoFingers(at(0.3, 0.4), at(0.6, 0.4), at(0.3, 0.4) + QPoint(0, 35), at(0.6, 0.4) + QPoint(0, 35), false);
    EXPECT_TRUE(canvas->zoomInteracting());
    EXPECT_TRUE(camera().panActive);
    EXPECT_NEAR(camera().panYTarget, 0.5 - 35.0 / 350.0, 1e-9);
    QTest::touchEvent(&view, touchscreen).release(0, at(0.3, 0.5), &view).stationary(1);
    EXPECT_FALSE(camera().panActive);
    EXPECT_FALSE(camera().twoFingersDown);
    QTest::touchEvent(&view, touchscreen).release(1, at(0.6, 0.5), &view);
    EXPECT_FALSE(canvas->zoomInteracting());
}

TEST_F(CanvasView, GesturesBeginningFarOutsideTheCanvasAreIgnored)
{
    fx.tweaks.setVibe(SorvVibe::sorv);
    const struct {
        QPoint centre;
        bool taken;
    } cases[] = {
        {QPoint(kCanvas.x() - 22, 150), true},
        {QPoint(kCanvas.x() - 45, 150), false},
        {QPoint(300, kCanvas.y() - 42), false},
        {QPoint(300, kCanvas.y() + kCanvasSize.height() + 20), true},
    };
    for (const auto& c : cases) {
        SetUp();
        const QPoint d(4, 0);
        twoFingers(c.centre - d, c.centre + d, c.centre - 4 * d, c.centre + 4 * d);
        EXPECT_EQ(camera().userZoomed, c.taken) << c.centre.x() << "," << c.centre.y();
        wheel(c.centre, QPoint(0, 0), QPoint(0, -120));
        EXPECT_EQ(camera().camXUser.has_value(), c.taken) << c.centre.x() << "," << c.centre.y();
    }
}

TEST_F(CanvasView, ScrollingPinsTheCameraAndCtrlWheelZooms)
{
    // Zoomed in to 4 so that the window can move.
    native(Qt::BeginNativeGesture, at(0.5, 0.5), 0);
    native(Qt::ZoomNativeGesture, at(0.5, 0.5), 1.0);
    native(Qt::ZoomNativeGesture, at(0.5, 0.5), 1.0);
    native(Qt::EndNativeGesture, at(0.5, 0.5), 0);
    ASSERT_DOUBLE_EQ(camera().zoomXTarget, 4.0);
    for (int i = 0; i < 200; ++i)
        canvas->frameTick(2.0 + i / 24.0);

    // A touchpad scroll: its travel accumulates from where it began.
    const double start = camera().camX;
    wheel(at(0.5, 0.5), {}, {}, {}, Qt::ScrollBegin);
    wheel(at(0.5, 0.5), QPoint(-41, 0), QPoint(-41, 0), {}, Qt::ScrollUpdate);
    wheel(at(0.5, 0.5), QPoint(-41, 0), QPoint(-41, 0), {}, Qt::ScrollUpdate);
    wheel(at(0.5, 0.5), {}, {}, {}, Qt::ScrollEnd);
    ASSERT_TRUE(camera().camXUser);
    EXPECT_NEAR(*camera().camXUser, start + 82.0 / kCanvasSize.width() / camera().zoomX, 1e-9);
    EXPECT_FALSE(camera().scrollActive);
    // The pin holds through later frames.
    const double pinned = *camera().camXUser;
    for (int i = 0; i < 50; ++i)
        canvas->frameTick(20.0 + i / 24.0);
    EXPECT_DOUBLE_EQ(*camera().camXUser, pinned);

    // Ctrl with a wheel notch zooms by a step; a second notch compounds.
    wheel(at(0.5, 0.5), {}, QPoint(0, 120), Qt::ControlModifier);
    wheel(at(0.5, 0.5), {}, QPoint(0, 120), Qt::ControlModifier);
    EXPECT_NEAR(camera().zoomXTarget, 4.0 * 1.25 * 1.25, 1e-9);

    // A mouse wheel turns one way only: a plain notch leaves the time axis alone, one with Shift
    // held moves along it as a sideways notch does.
    const double here = *camera().camXUser;
    wheel(at(0.5, 0.5), {}, QPoint(0, -120));
    EXPECT_DOUBLE_EQ(*camera().camXUser, here);
    wheel(at(0.5, 0.5), {}, QPoint(0, -120), Qt::ShiftModifier);
    EXPECT_GT(*camera().camXUser, here);
}

TEST_F(CanvasView, NonFiniteTouchpadValuesLeaveTheZoomAlone)
{
    native(Qt::BeginNativeGesture, at(0.5, 0.5), 0);
    native(Qt::ZoomNativeGesture, at(0.5, 0.5), std::numeric_limits<double>::quiet_NaN());
    native(Qt::ZoomNativeGesture, at(0.5, 0.5), std::numeric_limits<double>::infinity());
    native(Qt::EndNativeGesture, at(0.5, 0.5), 0);
    native(Qt::BeginNativeGesture, at(0.5, 0.5), 0);
    native(Qt::PanNativeGesture, at(0.5, 0.5), 0, QPointF(0, std::numeric_limits<double>::quiet_NaN()));
    native(Qt::EndNativeGesture, at(0.5, 0.5), 0);
    // The auto-zoom's target for the 60 s sketch stays; no pinch took over.
    EXPECT_DOUBLE_EQ(camera().zoomXTarget, 8.0);
    EXPECT_FALSE(camera().userZoomed);
    EXPECT_DOUBLE_EQ(camera().panYTarget, 0.5);
    canvas->frameTick(3.0);
    EXPECT_TRUE(std::isfinite(canvas->brushWaveformState().zoomX));
}

TEST_F(CanvasView, AMouseDragScrubsAndASecondFingerEndsATouchScrub)
{
    QTest::mousePress(&view, Qt::LeftButton, {}, at(0.3, 0.5));
    QTest::mouseMove(&view, at(0.35, 0.5));
    QTest::mouseMove(&view, at(0.45, 0.5));
    EXPECT_TRUE(fx.h->engine->isScrubbing());
    QTest::mouseRelease(&view, Qt::LeftButton, {}, at(0.45, 0.5));
    EXPECT_FALSE(fx.h->engine->isScrubbing());

    QTest::touchEvent(&view, touchscreen).press(0, at(0.3, 0.5), &view);
    for (double x : {0.35, 0.4, 0.45}) {
        QTest::touchEvent(&view, touchscreen).move(0, at(x, 0.5), &view);
        canvas->frameTick(4.0 + x); // a frame hands each move to the canvas
        QCoreApplication::processEvents();
        QTest::qWait(20);
    }
    EXPECT_TRUE(fx.h->engine->isScrubbing());
    QTest::touchEvent(&view, touchscreen).stationary(0).press(1, at(0.7, 0.5), &view);
    EXPECT_FALSE(fx.h->engine->isScrubbing());
    QTest::touchEvent(&view, touchscreen).release(0, at(0.45, 0.5), &view).release(1, at(0.7, 0.5), &view);
}

TEST_F(CanvasView, KeysDriveTheTransportUnlessATextFieldHasFocus)
{
    auto* field = root->property("field").value<QQuickItem*>();
    QTest::keyClick(&view, Qt::Key_R);
    EXPECT_TRUE(fx.session->take().isOverdubbing());
    fx.record(0.5);
    QTest::keyClick(&view, Qt::Key_Space); // space ends a take
    EXPECT_FALSE(fx.session->take().isOverdubbing());

    field->forceActiveFocus();
    fx.h->run(40, 256);
    QTest::keyClick(&view, Qt::Key_R, {}, -1);
    QTest::keyClick(&view, Qt::Key_Space);
    QTest::keyClick(&view, Qt::Key_W);
    EXPECT_FALSE(fx.session->take().isOverdubbing());
    EXPECT_EQ(field->property("text").toString(), "r w");
}

// Pictures of the host and its bottom bar over six takes in every vibe, for looking at (written
// to build/screenshots/recording-canvas-<vibe>.png).
TEST_F(CanvasView, RendersEveryVibeWithItsLayers)
{
    SorvRecording sketch = SessionFixture::newSketch();
    // A fixed id, so the sketch's colour (chosen by id) is the same from run to run.
    sketch.id = QUuid("{5e0c7a3b-2f41-4d6a-9b8e-1c2d3e4f5a6b}");
    for (int i = 0; i < 6; ++i)
        sketch.layerSnapshots.push_back(SyntheticScene::makeLayer(i * 8.0, 24.0, i, 900.0 + i));
    const QString folder = qEnvironmentVariable("SORV_BINARY_DIR") + "/screenshots";
    QDir().mkpath(folder);
    for (SorvVibe vibe : kAllSorvVibes) {
        open(sketch);
        fx.session->loop().setLoop(true, 12.0, 20.0);
        fx.h->engine->transport().setPlayhead(21.0);
        fx.tweaks.setVibe(vibe);
        auto* view = root->property("host").value<QQuickItem*>()->property("view").value<BrushWaveformView*>();
        ASSERT_TRUE(view);
        double now = 1000.0;
        view->setClock([&now] { return now; });
        for (int i = 0; i < 72; ++i) {
            now += 1.0 / 24.0;
            view->mainFrame();
        }
        const QImage shot = this->view.grabWindow().copy(QRect(100, 40, 360, 300));
        ASSERT_FALSE(shot.isNull());
        // The canvas painted something over the vibe's background.
        const QColor bg = canvas->background();
        int painted = 0;
        for (int y = 20; y < 220; y += 4)
            for (int x = 20; x < 340; x += 4)
                painted += shot.pixelColor(x, y) != bg;
        EXPECT_GT(painted, 200) << rawValue(vibe);
        shot.save(folder + "/recording-canvas-" + QString::fromUtf8(rawValue(vibe).data(), int(rawValue(vibe).size())) +
                  ".png");
    }
}

// The canvas's timeline and the gem step only while something moves, on one clock: over a
// virtual second of a still screen (nothing playing, after the camera and the wake have settled)
// the frame tick runs not at all in a vibe without ambient motion or under Reduce Motion, and
// the gem stands under Reduce Motion; a vibe's ambient motion and the turning gem step at the
// canvas's 24 frames a second, at the same moments (the window draws once for both); a tap
// wakes a still canvas for a moment, and playing keeps it stepping at that rate.
TEST_F(CanvasView, TimelinesStepOnlyWhileSomethingMoves)
{
    const struct {
        SorvVibe vibe;
        bool reduceMotion;
        int ticks; // frame ticks in the virtual second
        int gemSteps;
    } cases[] = {
        {SorvVibe::calm, true, 0, 0},        {SorvVibe::calm, false, 0, 24},    {SorvVibe::waterfall, true, 0, 0},
        {SorvVibe::waterfall, false, 0, 24}, {SorvVibe::sorv, true, 0, 0},      {SorvVibe::sorv, false, 24, 24},
        {SorvVibe::meadow, true, 0, 0},      {SorvVibe::meadow, false, 24, 24}, {SorvVibe::drive, true, 0, 0},
        {SorvVibe::drive, false, 24, 24},    {SorvVibe::strata, true, 0, 0},    {SorvVibe::wall, true, 0, 0},
    };
    for (const auto& c : cases) {
        SetUp();
        const std::string what = std::string(rawValue(c.vibe)) + (c.reduceMotion ? ", reduce motion" : "");
        auto* canvasView = root->property("host").value<QQuickItem*>()->property("view").value<BrushWaveformView*>();
        ASSERT_TRUE(canvasView);
        canvasView->setClock([this] { return now; });
        canvasView->setScheduler(scheduler);
        fx.tweaks.setVibe(c.vibe);
        canvas->setReduceMotion(c.reduceMotion);
        int ticks = 0;
        QObject::connect(canvasView, &BrushWaveformView::frameTick, canvasView, [&ticks] { ++ticks; });
        const CursorOverlayItem& gem = *canvasView->overlayItem();
        int moments = 0; // virtual milliseconds at which the canvas ticked or the gem stepped
        const auto run = [&](double seconds) {
            for (int ms = 0; ms < int(seconds * 1000); ++ms) {
                const int before = ticks + gem.steps();
                now += 0.001;
                scheduler.advance(std::chrono::milliseconds(1));
                moments += ticks + gem.steps() != before;
                // The gem's springs step as its frames are drawn.
                if (ms % 16 == 0)
                    QCoreApplication::processEvents();
            }
        };
        run(8.0); // the camera eases to its place, the wake and the springs settle
        ASSERT_TRUE(gem.isVisible()) << what;
        ticks = 0;
        moments = 0;
        const int gemBefore = gem.steps();
        run(1.0);
        EXPECT_NEAR(ticks, c.ticks, 1) << what;
        EXPECT_NEAR(gem.steps() - gemBefore, c.gemSteps, 1) << what;
        EXPECT_NEAR(moments, std::max(c.ticks, c.gemSteps), 1) << what;
        EXPECT_EQ(canvasView->timelineRunning(), c.ticks > 0) << what;

        if (c.ticks > 0)
            continue;
        // A tap moves the cursor: the canvas draws it, the camera eases, then all rests again.
        canvas->input()->tap(0.5, 0.5);
        ticks = 0;
        run(0.2);
        EXPECT_GT(ticks, 0) << what;
        run(8.0);
        ticks = 0;
        run(1.0);
        EXPECT_EQ(ticks, 0) << what;
        // Playing keeps the timeline stepping, the gem (where it turns) at the same moments.
        fx.h->engine->transport().setPlaying(true);
        ticks = 0;
        moments = 0;
        run(1.0);
        EXPECT_NEAR(ticks, 24, 1) << what;
        EXPECT_NEAR(moments, 24, 1) << what;
        fx.h->engine->transport().setPlaying(false);
    }
}

} // namespace
} // namespace sorv::test
