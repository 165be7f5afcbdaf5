// J11: the capture plug-in (SorvAU in jalv, on the app's JACK server) records the tone and sends
// it; the capture shows in the library's FOLDERS tab without a rescan; IMPORT makes a sketch that
// opens and plays. Then a family entry (another family app's take in the shared registry): "Copy
// as Sorv" from its row makes a copy that opens and plays.
#include "../capture-unit/jalv_process.h"
#include "app/sorv_app.h"
#include "journeys/support/journey_app.h"
#include "journeys/support/tone_rig.h"
#include "screens/recording/shell/recording_screen_controller.h"
#include "screens/recording/shell/recording_screens.h"
#include "store/sketches/sorv_store.h"
#include "suite/pellimar_shared.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <sndfile.h>

#include <cmath>
#include <numbers>
#include <unistd.h>

using namespace sorv;
using namespace sorv::test;
using sorv::capture::test::JalvProcess;
using sorv::capture::test::recordAndSend;

namespace {

// Two seconds of the tone at 48 kHz, 16-bit mono, as a sibling app leaves its takes.
bool writeSiblingTake(const QString& path)
{
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.toUtf8().constData(), SFM_WRITE, &info);
    if (!f)
        return false;
    std::vector<float> x(96000);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = float(ToneRig::kToneAmplitude * std::sin(2 * std::numbers::pi * ToneRig::kToneHz * double(i) / 48000.0));
    const bool ok = sf_writef_float(f, x.data(), sf_count_t(x.size())) == sf_count_t(x.size());
    sf_close(f);
    return ok;
}

// Waits for the sketch `id` to be open on the recording screen with its tape read.
bool opened(JourneyApp& app, const QUuid& id, int loadsBefore)
{
    return app.waitFor([&] {
               const RecordingScreenController* open = app.root().recordingScreens().current();
               return open && (id.isNull() || open->sketchId() == id);
           }) &&
        app.waitForEvent("loadTape.done", loadsBefore + 1);
}

// Plays the open sketch from its start and listens: the tone all along.
void expectItPlaysTheTone(JourneyApp& app, ToneRig& sound, const char* what)
{
    const int plays = app.eventCount("transport.play");
    ASSERT_TRUE(app.click("clusterPlay")) << what;
    ASSERT_TRUE(app.waitForEvent("transport.play", plays + 1)) << what;
    std::vector<float> heard = sound.listen(1300);
    heard.erase(heard.begin(), heard.begin() + std::ptrdiff_t(sound.sampleRate() * 0.3));
    EXPECT_TRUE(sound.carriesTone(heard)) << what << ": levels every 250 ms "
                                          << ::testing::PrintToString(sound.levels(heard, 250)) << ", "
                                          << sound.frequency(heard) << " Hz";
    const int stops = app.eventCount("transport.stop");
    app.click("clusterPlay");
    app.waitForEvent("transport.stop", stops + 1, 5000);
}

} // namespace

TEST(Journey, CapturesAndFamily)
{
#if defined(SORV_SANITIZER_BUILD)
    GTEST_SKIP() << "jalv can't load a sanitizer build of the plug-in";
#endif
    // The shared folders the plug-in and the family write into, the app's as well.
    QTemporaryDir captureGroup, familyGroup;
    qputenv("SORV_CAPTURE_GROUP_DIR", captureGroup.path().toUtf8());
    qputenv("SORV_FAMILY_GROUP_DIR", familyGroup.path().toUtf8());

    ToneRig sound;
    ASSERT_TRUE(sound.ready()) << sound.failure();
    JourneyApp app;
    ASSERT_TRUE(app.launch());
    // To the library, FOLDERS: no capture yet. The first appearance opens a new sketch first.
    ASSERT_TRUE(app.waitFor([&] { return app.root().recordingScreens().current() != nullptr; }))
        << "the first appearance opened no sketch";
    ASSERT_TRUE(app.click("topBar.library"));
    ASSERT_TRUE(app.waitFor([&] { return app.root().recordingScreens().current() == nullptr; }));
    QQuickItem* tabs = app.waitForItem("tabs");
    ASSERT_TRUE(tabs);
    const auto clickTab = [&](int index) {
        QTest::mouseClick(app.window(), Qt::LeftButton, {},
                          tabs->mapToScene(QPointF(tabs->width() * (index + 0.5) / 3, tabs->height() / 2)).toPoint());
    };
    clickTab(2);
    EXPECT_FALSE(app.item("capture_0"));

    // SorvAU in jalv on the same server: it records the tone and sends the capture.
    {
        JackTestClient tone(LiveServer().name(), 1.0);
        ASSERT_TRUE(tone.ok());
        const std::string host = "sorv-journey-capture-" + std::to_string(::getpid());
        JalvProcess jalv(host, SORV_CAPTURE_LV2_DIR);
        ASSERT_TRUE(jalv.started());
        ASSERT_TRUE(jalv.monitorUntil([&] { return tone.feed(host); }, 30.0)) << jalv.output();
        tone.playSine(ToneRig::kToneHz, ToneRig::kToneAmplitude);
        ASSERT_TRUE(recordAndSend(jalv, 2.0)) << jalv.output();
    }

    // It shows without a rescan; IMPORT opens the new sketch, which plays the tone.
    ASSERT_TRUE(app.waitForItem("capture_0")) << "the capture never showed";
    EXPECT_TRUE(app.screenshot("captures"));
    sound.setTone(false);
    int loads = app.eventCount("loadTape.done");
    ASSERT_TRUE(app.click("captureStatus"));
    ASSERT_TRUE(opened(app, {}, loads)) << app.log().toStdString();
    const QUuid imported = app.root().recordingScreens().current()->sketchId();
    ASSERT_TRUE(sound.waitUntilWired());
    expectItPlaysTheTone(app, sound, "the imported capture");
    if (::testing::Test::HasFatalFailure())
        return;

    // A sibling app publishes a take to the family; its row's "Copy as Sorv" makes a copy of ours.
    PellimarShared sibling(familyGroup.path());
    SuiteEntry entry;
    entry.id = QUuid::createUuid();
    entry.title = QStringLiteral("Hum at the sink");
    entry.owner = QStringLiteral("strofe");
    entry.createdAt = Date::now();
    entry.durationSec = 2.0;
    entry.sampleRate = 48000;
    entry.waveform = std::vector<float>(60, 0.5f);
    entry.wavName = PellimarShared::stagedAudioName(entry.id);
    ASSERT_TRUE(sibling.audioFolder());
    ASSERT_TRUE(writeSiblingTake(*sibling.audioFolder() + "/" + entry.wavName));
    sibling.reloadRegistry();
    std::vector<SuiteEntry> entries = sibling.entries();
    entries.insert(entries.begin(), entry);
    sibling.setEntries(entries);
    sibling.saveRegistry();

    ASSERT_TRUE(app.click("topBar.library"));
    ASSERT_TRUE(app.waitFor([&] { return app.root().recordingScreens().current() == nullptr; }));
    tabs = app.waitForItem("tabs");
    clickTab(1);
    QQuickItem* row = nullptr;
    ASSERT_TRUE(app.waitFor([&] {
        for (int i = 0; i < 8; ++i)
            if (QQuickItem* r = app.item(QStringLiteral("suiteRow_%1").arg(i)))
                if (r->property("entry").toMap().value("title").toString() == entry.title)
                    return (row = r) != nullptr;
        return false;
    })) << "the sibling's entry is not in the family tab";
    const QPointF centre = row->mapToScene({row->width() / 2, row->height() / 2});
    QTest::mouseClick(app.window(), Qt::RightButton, {}, centre.toPoint());
    loads = app.eventCount("loadTape.done");
    ASSERT_TRUE(app.click("copyAsSorv")) << "no Copy as Sorv in the row's menu";
    ASSERT_TRUE(opened(app, {}, loads)) << app.log().toStdString();
    const RecordingScreenController* copy = app.root().recordingScreens().current();
    EXPECT_NE(copy->sketchId(), entry.id);
    EXPECT_NE(copy->sketchId(), imported);
    const SorvRecording* copied = app.root().store().find(copy->sketchId());
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->displayName(), entry.title + " (copy)");
    ASSERT_TRUE(sound.waitUntilWired());
    expectItPlaysTheTone(app, sound, "the family copy");
    EXPECT_TRUE(app.screenshot("captures-and-family"));
    app.quit();
    qunsetenv("SORV_CAPTURE_GROUP_DIR");
    qunsetenv("SORV_FAMILY_GROUP_DIR");
}
