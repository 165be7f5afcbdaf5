// The whole recording screen over four takes with the loop on, in every vibe: the canvas paints
// over the vibe's background and stops above the strip, which sits over the transport. Renders
// build/screenshots/recording-screen-<vibe>.png.
#include "screen_fixture.h"

#include "canvas/painters/synthetic_scene.h"
#include "canvas/view/brush_waveform_view.h"
#include "screen_view.h"
#include "screens/recording/canvas/recording_canvas.h"
#include "support/frames.h"
#include "support/qml_theme.h"

#include <QDir>
#include <QList>
#include <QQuickItem>
#include <QTest>

#include <algorithm>

using namespace sorv;
using namespace sorv::test;

TEST(ScreenPictures, EveryVibePaintsItsTakesUnderTheChrome)
{
    const QString folder = qEnvironmentVariable("SORV_BINARY_DIR") + "/screenshots";
    QDir().mkpath(folder);
    for (SorvVibe vibe : kAllSorvVibes) {
        const std::string name(rawValue(vibe));
        SCOPED_TRACE(name);
        ScreenFixture fx;
        SorvRecording sketch = ScreenFixture::newSketch();
        sketch.sampleRate = 48000;
        sketch.channels = 2;
        sketch.lengthSamples = 32 * 48000;
        sketch.vibe = vibe;
        for (int i = 0; i < 4; ++i)
            sketch.layerSnapshots.push_back(
                SyntheticScene::makeLayer(i * 6.0, 14.0, i, SyntheticScene::referenceStart() - 60.0 + i));
        sketch.loopActive = true;
        sketch.loopStart = 9.0;
        sketch.loopEnd = 19.0;
        registerTestQmlLook().tweaks.setVibe(vibe); // the chrome's palette
        fx.tweaks.setVibe(vibe);
        ASSERT_TRUE(fx.store->save(sketch));
        fx.writeTapeFile(sketch.id, sketch.lengthSamples, 2);
        RecordingScreenController& screen = fx.open(sketch);
        fx.offloaded.flush(); // the tape is in: the cursor shows
        ASSERT_TRUE(screen.isEngineReady());
        screen.engine().transport().setPlayhead(14.0);

        ScreenView v(screen, {960, 600});
        ASSERT_TRUE(v.root) << v.view.errors().value(0).toString().toStdString();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&v.view));
        auto* canvas = qobject_cast<BrushWaveformView*>(v.find("recordingCanvas"));
        ASSERT_TRUE(canvas);
        // Three seconds of frames on a clock of its own, so the scene has settled.
        double now = SyntheticScene::referenceStart();
        canvas->setClock([&now] { return now; });
        for (int i = 0; i < 72; ++i) {
            now += 1.0 / 24.0;
            canvas->mainFrame();
        }
        ASSERT_TRUE(nextFrame(v.view));
        const QImage shot = v.view.grabWindow();
        ASSERT_FALSE(shot.isNull());

        // The strip is over the transport, and the canvas ends above the strip, clipped to its
        // frame.
        QQuickItem* strip = v.find("timelineStrip");
        QQuickItem* transport = v.find("transportBar");
        ASSERT_TRUE(strip && transport);
        EXPECT_LT(strip->mapToScene({0, strip->height()}).y(), transport->mapToScene({0, 0}).y() + 1);
        EXPECT_LE(canvas->mapToScene({0, canvas->height()}).y(), strip->mapToScene({0, 0}).y());
        EXPECT_TRUE(canvas->clip());

        // Neither the canvas's scene, nor the loop region, nor the cursor line shows between the
        // strip and the window's foot: beside the transport's three controls that band holds
        // only the vibe's background.
        const QColor bg = screen.canvas().background();
        const int stripFoot = int(strip->mapToScene({0, strip->height()}).y()) + 2;
        QList<QRectF> controls;
        for (const char* control : {"clusterPlay", "spatialPad", "clusterRecord"}) {
            QQuickItem* item = v.find(control);
            ASSERT_TRUE(item) << control;
            controls.append(item->mapRectToScene(item->boundingRect()).adjusted(-4, -4, 4, 4));
        }
        int stray = 0;
        for (int y = stripFoot; y < shot.height() - 2; y += 2)
            for (int x = 2; x < shot.width() - 2; ++x)
                if (std::none_of(controls.begin(), controls.end(), [&](const QRectF& r) { return r.contains(x, y); }))
                    stray += shot.pixel(x, y) != bg.rgb();
        EXPECT_EQ(stray, 0);

        // The canvas painted its takes over the vibe's background.
        const QRectF area = canvas->mapRectToScene(canvas->boundingRect()).adjusted(20, 20, -20, -20);
        int painted = 0, samples = 0;
        for (int y = int(area.top()); y < int(area.bottom()); y += 6)
            for (int x = int(area.left()); x < int(area.right()); x += 6, ++samples)
                painted += shot.pixelColor(x, y) != bg;
        EXPECT_GT(painted, samples / 10);
        EXPECT_TRUE(shot.save(folder + "/recording-screen-" + QString::fromStdString(name) + ".png"));
        screen.exitCommit();
    }
}
