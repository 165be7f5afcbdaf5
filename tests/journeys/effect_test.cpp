// J7: an LV2 effect on the input, added through the app's own effect screens (settings → FX
// CHAIN → load → MDA Overdrive → its parameters, drive all the way up): a take recorded through
// it is the tone as the overdrive shapes it (the sine's harmonics, a flattened crest), while a
// take of the same tone before the effect is a clean sine.
#include "app/sorv_app.h"
#include "audio/sorv_audio_engine.h"
#include "journeys/support/first_take.h"
#include "journeys/support/journey_app.h"
#include "journeys/support/take_render.h"
#include "journeys/support/tone_rig.h"
#include "kit/keyed_rows_model.h"
#include "screens/recording/shell/recording_screen_controller.h"
#include "screens/recording/shell/recording_screens.h"
#include "store/sketches/sorv_store.h"

#include <gtest/gtest.h>

#include <QTest>

#include <cmath>
#include <numbers>
#include <vector>

using namespace sorv;
using namespace sorv::test;

namespace {

constexpr const char* kOverdrive = "http://drobilla.net/plugins/mda/Overdrive";

struct Shape {
    double fundamental = 0; // amplitude of the tone
    double harmonics = 0;   // the 2nd to 7th harmonics' amplitudes over the fundamental's (root of summed squares)
    double crest = 0;       // peak over RMS: √2 for a sine, less for a flattened one
};

Shape shapeOf(const std::vector<float>& x, double rate)
{
    Shape s;
    if (x.empty())
        return s;
    s.fundamental = amplitudeAt(x, ToneRig::kToneHz, rate);
    double sum = 0;
    for (int k = 2; k <= 7; ++k)
        sum += std::pow(amplitudeAt(x, ToneRig::kToneHz * k, rate), 2);
    s.harmonics = s.fundamental > 0 ? std::sqrt(sum) / s.fundamental : 0;
    double peak = 0, energy = 0;
    for (float v : x) {
        peak = std::max(peak, double(std::abs(v)));
        energy += double(v) * v;
    }
    s.crest = peak / std::sqrt(energy / double(x.size()));
    return s;
}

std::string describe(const Shape& s)
{
    return "fundamental " + std::to_string(s.fundamental) + ", harmonics " + std::to_string(s.harmonics) +
        ", crest " + std::to_string(s.crest);
}

// Records `ms` of the server's time of the tone on the open screen and waits for its save.
void recordTake(JourneyApp& app, ToneRig& sound, int ms)
{
    const int firsts = app.eventCount("engine.rec.first"), saves = app.eventCount("take.save.ok");
    QQuickItem* record = app.waitForItem("clusterRecord");
    ASSERT_TRUE(record);
    app.clickAt(record);
    ASSERT_TRUE(app.waitForEvent("engine.rec.first", firsts + 1)) << app.log().toStdString();
    ASSERT_TRUE(sound.waitForServer(ms)) << "the server stood still";
    app.clickAt(record);
    ASSERT_TRUE(app.waitForEvent("take.save.ok", saves + 1)) << app.log().toStdString();
}

// A click on a slider's track near its far end, as a user sets it all the way up.
void slideToTheTop(JourneyApp& app, QQuickItem* slider)
{
    const QPointF p = slider->mapToScene({slider->width() - 3, slider->height() / 2});
    QTest::mouseClick(app.window(), Qt::LeftButton, {}, p.toPoint());
    QCoreApplication::processEvents();
}

} // namespace

TEST(Journey, Effect)
{
    ToneRig sound;
    JourneyApp app;
    ASSERT_NO_FATAL_FAILURE(launchOnANewSketch(app, sound));
    const double rate = sound.sampleRate();

    // The dry tone, as a take.
    const QUuid dryId = app.root().recordingScreens().current()->sketchId();
    ASSERT_NO_FATAL_FAILURE(recordTake(app, sound, 2000));
    const Shape dry = shapeOf(takeRender(app, dryId), rate);

    // Settings: the monitor and the input tiles are the engine's, both ways; then back as they were.
    ASSERT_TRUE(app.click("topBar.sessionSettings"));
    SorvAudioEngine& engine = app.root().recordingScreens().current()->engine();
    const bool monitoring = engine.isMonitoring();
    const int routing = int(engine.processor().inputRouting());
    const int other = routing == int(InputRouting::summed) ? int(InputRouting::left) : int(InputRouting::summed);
    QQuickItem* monitor = app.waitForItem("monitorToggle");
    ASSERT_TRUE(monitor) << "no monitor toggle";
    app.clickAt(monitor);
    ASSERT_TRUE(app.waitFor([&] { return engine.isMonitoring() != monitoring; }));
    EXPECT_TRUE(app.waitFor([&] { return monitor->property("checked").toBool() != monitoring; }));
    ASSERT_TRUE(app.click(QStringLiteral("routing-%1").arg(other)));
    ASSERT_TRUE(app.waitFor([&] { return int(engine.processor().inputRouting()) == other; }));
    EXPECT_TRUE(app.waitFor([&] {
        QQuickItem* tile = app.item(QStringLiteral("routing-%1").arg(other));
        return tile && tile->property("selected").toBool();
    }));
    EXPECT_TRUE(app.screenshot("settings-sound"));
    app.clickAt(monitor);
    ASSERT_TRUE(app.click(QStringLiteral("routing-%1").arg(routing)));
    ASSERT_TRUE(app.waitFor(
        [&] { return engine.isMonitoring() == monitoring && int(engine.processor().inputRouting()) == routing; }));

    // FX CHAIN → load the first slot → MDA Overdrive.
    ASSERT_TRUE(app.click("fxChainRow"));
    ASSERT_TRUE(app.click("loadButton")) << "no effect chain sheet";
    QQuickItem* list = app.waitForItem("effectList");
    ASSERT_TRUE(list) << "no effect picker";
    const QString overdrive = QStringLiteral("effect:") + kOverdrive;
    // Scrolled to it, as a user scrolls the list down to the row.
    auto* listed = qobject_cast<KeyedRowsModel*>(list->property("model").value<QObject*>());
    ASSERT_TRUE(listed) << "the effect list has no rows";
    const QVariantList effects = listed->rows();
    int row = -1;
    for (int i = 0; i < effects.size(); ++i)
        if (effects[i].toMap().value("id").toString() == kOverdrive)
            row = i;
    ASSERT_GE(row, 0) << "MDA Overdrive is not among the " << effects.size() << " effects";
    QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, row), Q_ARG(int, 1));
    ASSERT_TRUE(app.click(overdrive)) << "MDA Overdrive is not in the picker";
    ASSERT_TRUE(app.waitForEvent("fx.load", 1)) << app.log().toStdString();

    // Its parameters: drive all the way up.
    ASSERT_TRUE(app.click("parametersButton")) << "the slot shows no loaded effect";
    QQuickItem* drive = app.waitForItem("param:0");
    ASSERT_TRUE(drive) << "no parameter view";
    QQuickItem* slider = drive->findChild<QQuickItem*>("slider");
    ASSERT_TRUE(slider);
    slideToTheTop(app, slider);
    ASSERT_TRUE(app.waitFor([&] { return slider->property("value").toDouble() > 0.95; }))
        << "drive at " << slider->property("value").toDouble();
    EXPECT_TRUE(app.screenshot("effect-drive"));
    // Escape backs out of the parameters, then closes the sheet.
    const auto sheetClosed = [&] {
        return app.root().recordingScreens().current()->sheets().presentedSheet().isEmpty();
    };
    app.key(Qt::Key_Escape);
    ASSERT_TRUE(app.waitFor([&] { return !app.item("param:0"); })) << "Escape left the parameters up";
    app.key(Qt::Key_Escape);
    ASSERT_TRUE(app.waitFor(sheetClosed)) << "Escape left the effect sheet up";

    // A new sketch, and the same tone through the overdrive.
    ASSERT_TRUE(app.click("topBar.newSketch"));
    ASSERT_TRUE(app.waitFor([&] {
        const RecordingScreenController* open = app.root().recordingScreens().current();
        return open && open->sketchId() != dryId;
    })) << "no new sketch";
    const QUuid wetId = app.root().recordingScreens().current()->sketchId();
    ASSERT_TRUE(sound.waitUntilWired());
    ASSERT_NO_FATAL_FAILURE(recordTake(app, sound, 2000));
    const Shape wet = shapeOf(takeRender(app, wetId), rate);

    // The dry take is the clean sine; the wet one the same pitch, rich in harmonics and flattened.
    // (Full drive gives about 0.14 of harmonics; a loaded machine's late effect swap or xruns in the
    // take bring it nearer 0.1, still five times the clean sine's bound.)
    ASSERT_GT(dry.fundamental, 0.1) << describe(dry);
    EXPECT_LT(dry.harmonics, 0.02) << describe(dry);
    EXPECT_NEAR(dry.crest, std::sqrt(2.0), 0.1) << describe(dry);
    ASSERT_GT(wet.fundamental, 0.05) << describe(wet);
    EXPECT_GT(wet.harmonics, 0.05) << describe(wet) << " (dry: " << describe(dry) << ")";
    EXPECT_LT(wet.crest, dry.crest - 0.05) << describe(wet) << " (dry: " << describe(dry) << ")";
    EXPECT_TRUE(app.screenshot("effect"));
    app.quit();
}
