// The canvas's chrome (loop region, lines and grips) as scene-graph rectangles under the software
// scene graph: chrome that appears after the canvas was first drawn lands on the canvas, wherever
// the canvas stands in the window.

#include "canvas/painters/canvas_render.h"
#include "canvas/view/brush_waveform_view.h"
#include "support/patience.h"

#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace sorv {
namespace {

bool isWhite(QRgb c)
{
    return qRed(c) > 240 && qGreen(c) > 240 && qBlue(c) > 240;
}

TEST(CanvasChrome, LoopAppearsWhereTheCanvasStandsInTheWindow)
{
    QQuickWindow window;
    window.resize(400, 300);
    window.setColor(Qt::black);
    auto* view = new BrushWaveformView(window.contentItem());
    const QPointF at(60, 50);
    view->setPosition(at);
    view->setSize(QSizeF(300, 200));
    view->setState(BrushWaveformState{});
    QSignalSpy frames(&window, &QQuickWindow::frameSwapped);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_EQ(window.rendererInterface()->graphicsApi(), QSGRendererInterface::Software);
    ASSERT_TRUE(QTest::qWaitFor([&] { return frames.count() > 0; }, sorv::test::kPatienceMs)) << "the canvas was never drawn";

    BrushWaveformState s = view->state();
    s.loopStartFrac = 0.2;
    s.loopEndFrac = 0.6;
    view->setState(s);
    // The start grip's centre, filled in the base colour (white).
    const QPoint grip = (at + QPointF(s.xForFrac(0.2), s.height * loopHandleYFrac(s.style))).toPoint();
    QImage shown;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            shown = window.grabWindow();
            return isWhite(shown.pixel(grip));
        }, sorv::test::kPatienceMs))
        << "no grip on the canvas";
    EXPECT_FALSE(isWhite(shown.pixel(grip - at.toPoint()))) << "the grip stands as if the canvas were at the origin";
}

} // namespace
} // namespace sorv
