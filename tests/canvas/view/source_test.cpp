// The canvas reads its state from its source: once when the source is set, then on every
// frame after the tick (so what the owner stepped on the tick shows in that frame).

#include "canvas/painters/brush_waveform_source.h"
#include "canvas/view/brush_waveform_view.h"
#include "canvas/view/canvas_chrome_item.h"
#include "canvas/view/loop_marker_handle.h"

#include <QQuickWindow>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace sorv {
namespace {

class StateSource : public QObject, public BrushWaveformSource {
    Q_OBJECT
    Q_INTERFACES(sorv::BrushWaveformSource)
public:
    const BrushWaveformState& brushWaveformState() const override { return state; }
    BrushWaveformState state;
};

TEST(CanvasSource, EveryFrameCopiesTheSourceAfterTheTick)
{
    QQuickWindow window;
    window.resize(320, 200);
    auto* view = new BrushWaveformView(window.contentItem());
    view->setSize(QSizeF(320, 200));
    double clock = 10.0;
    view->setClock([&] { return clock; });

    auto source = std::make_unique<StateSource>();
    source->state.loopEndFrac = 0.7;
    source->state.width = 5; // the view's own size wins
    QSignalSpy sourceChanges(view, &BrushWaveformView::sourceChanged);
    view->setProperty("source", QVariant::fromValue<QObject*>(source.get()));
    EXPECT_EQ(sourceChanges.count(), 1);
    EXPECT_EQ(view->state().loopEndFrac, 0.7);
    EXPECT_EQ(view->state().width, 320);
    EXPECT_TRUE(view->endHandle()->isVisible());

    // Changes between frames are picked up by the next frame, without the owner pushing.
    source->state.loopEndFrac.reset();
    source->state.playhead = 0.25;
    EXPECT_EQ(view->state().loopEndFrac, 0.7);
    view->mainFrame();
    EXPECT_FALSE(view->state().loopEndFrac);
    EXPECT_EQ(view->state().playhead, 0.25);
    EXPECT_FALSE(view->endHandle()->isVisible());

    // What the owner changes on the tick is in the same frame.
    QObject::connect(view, &BrushWaveformView::frameTick, source.get(),
                     [&](double date) { source->state.playhead = date / 100.0; });
    clock = 20.0;
    view->mainFrame();
    EXPECT_EQ(view->state().playhead, 0.2);

    // An object that is no source counts as none; a source that goes away leaves the last state.
    QObject stranger;
    view->setSource(&stranger);
    EXPECT_EQ(view->source(), nullptr);
    view->setSource(source.get());
    sourceChanges.clear();
    source.reset();
    EXPECT_EQ(sourceChanges.count(), 1);
    EXPECT_EQ(view->source(), nullptr);
    clock = 30.0;
    view->mainFrame();
    EXPECT_EQ(view->state().playhead, 0.2);
}

// The loop region, bars and plain cursor span the whole canvas: their rectangles are updated when
// they change, not on every frame of the canvas.
TEST(CanvasSource, TheChromeUpdatesOnlyWhenItsPictureChanges)
{
    QQuickWindow window;
    window.resize(320, 200);
    auto* view = new BrushWaveformView(window.contentItem());
    view->setSize(QSizeF(320, 200));
    double clock = 10.0;
    view->setClock([&] { return clock; });
    StateSource source;
    source.state.loopStartFrac = 0.2;
    source.state.loopEndFrac = 0.6;
    source.state.totalSamples = 48000;
    source.state.playhead = 0.3;
    view->setSource(&source);
    const CanvasChromeItem& chrome = *view->chromeItem();

    const auto changesOver = [&](const std::function<void()>& change) {
        const int before = chrome.pictureChanges();
        change();
        clock += 1.0 / 24.0;
        view->mainFrame();
        return chrome.pictureChanges() - before;
    };
    EXPECT_EQ(changesOver([] {}), 0) << "a frame that changes nothing";
    EXPECT_EQ(changesOver([&] { source.state.grainStrength = 0.5; }), 0) << "a change the chrome does not show";
    EXPECT_EQ(changesOver([&] { source.state.loopEndFrac = 0.7; }), 1);
    EXPECT_EQ(changesOver([&] { source.state.playhead = 0.35; }), 1) << "the plain cursor moved";
    EXPECT_EQ(changesOver([&] { view->setSize(QSizeF(300, 200)); }), 1);
    EXPECT_EQ(changesOver([] {}), 0);
}

} // namespace
} // namespace sorv

#include "source_test.moc"
