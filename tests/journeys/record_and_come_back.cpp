#include "journeys/record_and_come_back.h"

#include "app/sorv_app.h"
#include "audio/sorv_audio_engine.h"
#include "journeys/support/first_take.h"
#include "journeys/support/journey_app.h"
#include "journeys/support/tone_rig.h"
#include "look/sorv_vibe.h"
#include "screens/library/library_controller.h"
#include "screens/recording/shell/recording_screen_controller.h"
#include "screens/recording/shell/recording_screens.h"
#include "store/sketches/sorv_store.h"
#include "support/sorv_process.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <algorithm>

namespace sorv::test {

namespace {

constexpr int kTakeMs = 3000;
// What reaches the meter first is the server's latency and the fade in: not judged.
constexpr int kSettleMs = 300;

const SorvRecording* sketchOf(JourneyApp& app, const QUuid& id)
{
    return app.root().store().find(id);
}

// Plays from where the screen is and listens: the take's tone all along `ms` after it settles.
void expectPlayCarriesTheTake(JourneyApp& app, ToneRig& sound, int ms, const char* when)
{
    const int plays = app.eventCount("transport.play");
    ASSERT_TRUE(app.click("clusterPlay")) << when;
    ASSERT_TRUE(app.waitForEvent("transport.play", plays + 1)) << when << ": play wrote no event-log line";
    std::vector<float> heard = sound.listen(kSettleMs + ms);
    const auto settle = std::min(heard.size(), std::size_t(sound.sampleRate() * kSettleMs / 1000));
    heard.erase(heard.begin(), heard.begin() + std::ptrdiff_t(settle));
    EXPECT_TRUE(sound.carriesTone(heard)) << when << ": levels every 250 ms "
                                          << ::testing::PrintToString(sound.levels(heard, 250)) << ", "
                                          << sound.frequency(heard) << " Hz";
    // Stopped again, which the log tells too.
    const int stops = app.eventCount("transport.stop");
    if (app.root().recordingScreens().current() && app.item("clusterPlay")) {
        app.click("clusterPlay");
        EXPECT_TRUE(app.waitForEvent("transport.stop", stops + 1)) << when << ": stop wrote no event-log line";
    }
}

// The recording screen's title shows the name the library uses for the sketch. Looked up after the
// wait: the store's list, and its records with it, is replaced meanwhile.
void expectTitleOf(JourneyApp& app, const QUuid& id)
{
    QQuickItem* title = app.waitForItem("titleField");
    ASSERT_TRUE(title);
    const SorvRecording* sketch = sketchOf(app, id);
    ASSERT_TRUE(sketch) << "the sketch left the library";
    QQuickItem* placeholder = app.item("titlePlaceholder");
    const QString shown = title->property("text").toString().isEmpty() && placeholder
                              ? placeholder->property("text").toString()
                              : title->property("text").toString();
    EXPECT_EQ(shown, sketch->displayName());
}

// How many layers of the sketch's "meta.json" carry a spectral picture.
int savedSpectra(JourneyApp& app, const QUuid& id)
{
    QFile meta(app.root().store().folder(id) + QStringLiteral("/meta.json"));
    if (!meta.open(QIODevice::ReadOnly))
        return 0;
    int spectra = 0;
    for (const QJsonValue layer : QJsonDocument::fromJson(meta.readAll()).object()["layerSnapshots"].toArray())
        spectra += layer.toObject()["spectral"].toArray().isEmpty() ? 0 : 1;
    return spectra;
}

// Two more takes of the tone, then the sketch in the waterfall vibe (a tap on the vibe moon steps
// to the next) with the full bottom bar: every take drawn from its spectral picture, which is saved
// with the sketch, and the moon row on its glass capsule over the transport.
void takesInTheWaterfall(JourneyApp& app, ToneRig& sound, const QUuid& id)
{
    RecordingScreenController* screen = app.root().recordingScreens().current();
    ASSERT_TRUE(screen);
    sound.setTone(true);
    for (int take = 0; take < 2; ++take) {
        const int starts = app.eventCount("engine.rec.first");
        const int saves = app.eventCount("take.save.ok");
        ASSERT_TRUE(app.click("clusterRecord"));
        ASSERT_TRUE(app.waitForEvent("engine.rec.first", starts + 1)) << app.log().toStdString();
        ASSERT_TRUE(sound.waitForServer(1500));
        ASSERT_TRUE(app.click("clusterRecord"));
        ASSERT_TRUE(app.waitForEvent("take.save.ok", saves + 1)) << app.log().toStdString();
    }
    sound.setTone(false);
    const SorvRecording* sketch = sketchOf(app, id);
    ASSERT_TRUE(sketch);
    ASSERT_EQ(sketch->layerSnapshots.size(), 3u);
    EXPECT_TRUE(app.waitFor([&] { return savedSpectra(app, id) == 3; }))
        << savedSpectra(app, id) << " of 3 layers saved with a spectral picture";

    screen->session().look().setMinimalUI(false);
    QQuickItem* moons = app.waitForItem("moonRow");
    ASSERT_TRUE(moons) << "the full bottom bar shows no moon row";
    for (int tap = 0; tap < 8 && screen->session().look().vibe() != SorvVibe::waterfall; ++tap)
        ASSERT_TRUE(app.click("vibeMoon"));
    ASSERT_EQ(screen->session().look().vibe(), SorvVibe::waterfall);
    QTest::qWait(600); // the vibe's change and a few frames
    EXPECT_TRUE(app.screenshot(QStringLiteral("recording-waterfall-frequencies")));
    EXPECT_TRUE(app.screenshotOf(QStringLiteral("recording-moon-row"), app.item(QStringLiteral("bottomBar")), 2));
}

// In the library, the sketch's row previews: the wordmark over the help button glows meanwhile.
void wordmarkWhilePreviewing(JourneyApp& app)
{
    QQuickItem* play = app.waitForItem(QStringLiteral("rowPlay")); // the one sketch's
    ASSERT_TRUE(play);
    app.clickAt(play);
    LibraryController& library = app.root().library();
    ASSERT_TRUE(app.waitFor([&] { return !library.previewID().isEmpty(); })) << "the row's play did not preview";
    QTest::qWait(300); // the glow's ease in
    EXPECT_TRUE(app.screenshot(QStringLiteral("wordmark-in-app")));
    EXPECT_TRUE(app.screenshotOf(QStringLiteral("wordmark-in-app-close"), app.item(QStringLiteral("helpButton")), 4));
    app.clickAt(play);
    EXPECT_TRUE(app.waitFor([&] { return library.previewID().isEmpty(); })) << "the row's pause did not stop";
}

} // namespace

void recordAndComeBack(QSize size, const QString& shot, bool looks)
{
    ToneRig sound;
    ASSERT_TRUE(sound.ready()) << sound.failure();
    JourneyApp app;
    ASSERT_TRUE(app.launch(size));

    // First launch: the empty library opens a new sketch on the recording screen.
    ASSERT_TRUE(openRecordingScreen(app)) << app.log().toStdString();
    QQuickItem* record = app.waitForItem("clusterRecord");
    ASSERT_TRUE(record) << app.log().toStdString();
    RecordingScreenController* screen = app.root().recordingScreens().current();
    ASSERT_TRUE(screen);
    const QUuid id = screen->sketchId();
    ASSERT_TRUE(sound.waitUntilWired()) << "the tone never reached the app's inputs";

    // 3 s of the tone, by the server's clock: the take holds at least that and at most what the
    // server ran from the press on record to the saved take.
    const jack_nframes_t pressed = sound.serverClock();
    const qint64 xrunsBefore = screen->engine().xruns();
    app.clickAt(record);
    ASSERT_TRUE(app.waitForEvent("engine.rec.first", 1)) << app.log().toStdString();
    ASSERT_TRUE(sound.waitForServer(kTakeMs));
    app.clickAt(record);
    ASSERT_TRUE(app.waitForEvent("take.save.ok", 1)) << app.log().toStdString();
    const double ran = double(jack_nframes_t(sound.serverClock() - pressed)) / sound.sampleRate();
    const SorvRecording* taken = sketchOf(app, id);
    ASSERT_TRUE(taken);
    const std::int64_t takenSamples = taken->lengthSamples;
    // Cycles the server skipped the app in (an xrun, on a machine too busy) hold no sound: only a
    // take without one must hold all of it.
    if (screen->engine().xruns() == xrunsBefore) {
        EXPECT_GE(double(takenSamples) / taken->sampleRate, kTakeMs / 1000.0 - 0.02);
    }
    EXPECT_GT(takenSamples, 0);
    EXPECT_LE(double(takenSamples) / taken->sampleRate, ran);
    expectTitleOf(app, id);
    // From here on the app's outputs carry only what it plays.
    sound.setTone(false);

    // The first play right after the take plays the take, not half a second of it.
    expectPlayCarriesTheTake(app, sound, 2000, "right after the take");
    if (::testing::Test::HasFatalFailure())
        return;

    // The library, and the sketch opened again from its row.
    ASSERT_TRUE(app.click("topBar.library"));
    ASSERT_TRUE(app.waitFor([&] { return app.root().recordingScreens().current() == nullptr; }));
    const int loads = app.eventCount("loadTape.done");
    ASSERT_TRUE(app.click("row_0"));
    ASSERT_TRUE(app.waitFor([&] {
        const RecordingScreenController* open = app.root().recordingScreens().current();
        return open && open->sketchId() == id;
    })) << "the row did not open the sketch";
    ASSERT_TRUE(app.waitForEvent("loadTape.done", loads + 1)) << app.log().toStdString();
    expectTitleOf(app, id);
    expectPlayCarriesTheTake(app, sound, 2000, "opened from the library");
    if (::testing::Test::HasFatalFailure())
        return;
    app.quit();
    const QString firstLog = EventLogTap::instance().text();
    EXPECT_EQ(countEvents(firstLog, "app.quit"), 1) << "quitting wrote no event-log line";

    // Launched again: the last sketch reopens with its take, and it plays.
    ASSERT_TRUE(app.launch(size));
    ASSERT_TRUE(app.waitFor([&] {
        const RecordingScreenController* open = app.root().recordingScreens().current();
        return open && open->sketchId() == id;
    })) << "the last sketch did not reopen";
    ASSERT_TRUE(app.waitForEvent("loadTape.done")) << app.log().toStdString();
    const SorvRecording* reopened = sketchOf(app, id);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->lengthSamples, takenSamples);
    expectTitleOf(app, id);
    ASSERT_TRUE(sound.waitUntilWired());
    expectPlayCarriesTheTake(app, sound, 2000, "after the launch again");
    // Nothing the family sees changed since the last launch: the sketch is not published again.
    EXPECT_EQ(app.eventCount("suite.publish.ok"), 0) << app.log().toStdString();
    EXPECT_TRUE(app.screenshot(shot));
    if (looks) {
        takesInTheWaterfall(app, sound, id);
        if (::testing::Test::HasFatalFailure())
            return;
    }

    // Deleted from the library (what its row menu's Delete runs): gone, and the log says so.
    ASSERT_TRUE(app.click("topBar.library"));
    ASSERT_TRUE(app.waitFor([&] { return app.root().recordingScreens().current() == nullptr; }));
    if (looks)
        wordmarkWhilePreviewing(app);
    app.root().library().deleteRecording(id);
    EXPECT_EQ(sketchOf(app, id), nullptr);
    EXPECT_TRUE(app.waitForEvent("sketch.delete")) << "deleting wrote no event-log line";
    app.quit();
}

} // namespace sorv::test
