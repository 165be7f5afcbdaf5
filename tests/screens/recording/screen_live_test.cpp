// Live, on the JACK dummy server with a sine played into the app's inputs: a new sketch recorded
// through the app's own screen and left is listed with its one take; the app driven by synthetic
// input on its offscreen window records a take with "r", paints and saves it, and a drag scrubs
// it audibly; a `kill` during a take, and again while it is saved, keeps the take; a cold
// start-recording records every block from the first while its window is built; a MIDI note
// reaches a screen a cold start-recording opened.
#include "app/sorv_app.h"
#include "audio/midi/jack_midi_sender.h"
#include "audio/sorv_audio_engine.h"
#include "canvas/painters/brush_waveform_state.h"
#include "screens/recording/canvas/recording_canvas.h"
#include "screens/recording/shell/recording_screen_controller.h"
#include "screens/recording/shell/recording_screens.h"
#include "session/recording_session.h"
#include "store/sketches/sorv_store.h"
#include "store/sketches/take_saver.h"
#include "support/frames.h"
#include "support/live_jack.h"
#include "support/sorv_process.h"
#include "support/temp_dir.h"
#include "support/patience.h"
#include "support/qml_items.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <csignal>

using namespace sorv;
using namespace sorv::test;

namespace {

void click(QQuickWindow* window, QQuickItem* item)
{
    QTest::mouseClick(window, Qt::LeftButton, {}, item->mapToScene(item->boundingRect().center()).toPoint());
}

// The first layer's spectral picture as "meta.json" holds it.
std::vector<float> savedSpectrum(const QString& folder)
{
    QFile file(folder + "/meta.json");
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonArray layers = QJsonDocument::fromJson(file.readAll()).object()["layerSnapshots"].toArray();
    std::vector<float> out;
    for (const QJsonValue v : layers.at(0).toObject()["spectral"].toArray())
        out.push_back(float(v.toDouble()));
    return out;
}

double rms(const std::vector<float>& samples)
{
    double sum = 0.0;
    for (float v : samples)
        sum += double(v) * v;
    return samples.empty() ? 0.0 : std::sqrt(sum / double(samples.size()));
}

// Loads the sketches under `sketchesPath` as the next launch would: each take's description gives
// the length its tape and render hold, so the load finds nothing to repair.
void expectLengthsOfTheirFiles(const QString& sketchesPath)
{
    testing::internal::CaptureStdout();
    SorvStore store(sketchesPath, nullptr);
    const std::string loaded = testing::internal::GetCapturedStdout();
    EXPECT_EQ(loaded.find("sketch.repair"), std::string::npos) << loaded;
    ASSERT_FALSE(store.recordings().empty());
    for (const SorvRecording& sketch : store.recordings()) {
        EXPECT_EQ(QFileInfo(store.tapePath(sketch.id)).size(), sketch.lengthSamples * 8);
        EXPECT_EQ(QFileInfo(store.wavPath(sketch)).size(), 44 + sketch.lengthSamples * 4);
    }
}

using RecordingLive = LiveJackTest;

} // namespace

TEST_F(RecordingLive, TheRKeyRecordsATakeThatIsPaintedAndSavedAndADragScrubsItAudibly)
{
    SorvApp root(*qGuiApp);
    QQmlApplicationEngine engine;
    ASSERT_TRUE(root.load(engine));
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
    ASSERT_TRUE(window);
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));

    // A launch lands on a new empty sketch; back in the library, its new-sketch button.
    ASSERT_TRUE(QTest::qWaitFor([&] { return root.recordingScreens().current(); }, kPatienceMs));
    QQuickItem* back = findItem(window->contentItem(), "topBar.library");
    ASSERT_TRUE(back);
    click(window, back);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !root.recordingScreens().current(); }, kPatienceMs));
    QQuickItem* newButton = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (newButton = findItem(window->contentItem(), "newRecordingButton")) && newButton->isVisible(); }, kPatienceMs));
    const QString shots = qEnvironmentVariable("SORV_BINARY_DIR") + "/screenshots";
    QDir().mkpath(shots);
    // The wordmark over the library's help button, four times its size.
    QQuickItem* help = findItem(window->contentItem(), "helpButton");
    ASSERT_TRUE(help);
    const QRect helpRect = help->mapRectToScene(help->boundingRect()).toAlignedRect().adjusted(-8, -4, 8, 4);
    const QImage library = window->grabWindow();
    library.copy(helpRect).scaled(helpRect.size() * 4).save(shots + "/library-live-wordmark.png");
    click(window, newButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return root.recordingScreens().current(); }, kPatienceMs));
    RecordingScreenController* screen = root.recordingScreens().current();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->engine().engineRunning(); }, kPatienceMs));
    auto client = playInto(screen->engine().setup().clientName, 440, 0.5f);
    ASSERT_TRUE(client);
    // The tone is in the engine's inputs once the client has run two cycles since it started.
    const std::uint64_t toneFrom = client->cycles();
    ASSERT_TRUE(QTest::qWaitFor([&] { return client->cycles() >= toneFrom + 2; }, kPatienceMs));

    QElapsedTimer held;
    held.start();
    QTest::keyClick(window, Qt::Key_R);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->engine().transport().isRecording(); }, kPatienceMs));
    // Two seconds of the server's frames, however long a busy machine takes to run them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->engine().elapsedSamples() >= 96000; }, kPatienceMs));
    QTest::keyClick(window, Qt::Key_R);
    const double heldSeconds = double(held.elapsed()) / 1000.0;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->session().take().isOverdubbing(); }, kPatienceMs));
    client->silence();

    // One layer of about 2 s, which the canvas is handed to paint.
    const SorvRecording& sketch = screen->session().sketch();
    ASSERT_EQ(sketch.layerSnapshots.size(), 1u);
    const double seconds = double(sketch.layerSnapshots[0].lengthSamples) / sketch.layerSnapshots[0].sampleRate;
    // The take holds the two seconds waited for and ends at the second key, however long a loaded
    // machine oversleeps in between.
    EXPECT_GE(seconds, 1.9);
    EXPECT_LT(seconds, heldSeconds + 0.1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen->canvas().brushWaveformState().layers.size() == 1u; }, kPatienceMs));
    window->grabWindow().save(shots + "/recording-live-take.png");
    ASSERT_TRUE(root.store().takeSaver().waitForSaves(60000));
    EXPECT_TRUE(QFileInfo::exists(root.store().folder(sketch.id) + "/meta.json"));

    // The take's spectral picture (96 columns × 6 bands of the sine) comes in off the main thread
    // and is saved with the sketch.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sketch.layerSnapshots[0].spectral.has_value(); }, kPatienceMs));
    const std::vector<float> spectral = *sketch.layerSnapshots[0].spectral;
    ASSERT_EQ(spectral.size(), 576u);
    EXPECT_FLOAT_EQ(*std::max_element(spectral.begin(), spectral.end()), 1.0f);
    const std::vector<float> saved = savedSpectrum(root.store().folder(sketch.id));
    ASSERT_EQ(saved.size(), spectral.size());
    for (std::size_t i = 0; i < saved.size(); ++i)
        EXPECT_NEAR(saved[i], spectral[i], 1e-5) << i;
    // Saved again after the take (renamed), the sketch still gives its tape's length, the take's
    // fade-out included.
    screen->session().setName(QStringLiteral("After the take"));
    screen->session().submitName();
    expectLengthsOfTheirFiles(QFileInfo(root.store().folder(sketch.id)).path());

    // The waterfall vibe draws the take from its picture, on the canvas and in the strip; the full
    // bottom bar lays the moon row on its glass capsule.
    const SorvVibe vibe = screen->session().look().vibe();
    screen->session().look().setVibe(SorvVibe::waterfall);
    screen->session().look().setMinimalUI(false);
    QTest::qWait(600);
    window->grabWindow().save(shots + "/recording-live-waterfall.png");
    screen->session().look().setMinimalUI(true);
    screen->session().look().setVibe(vibe);
    ASSERT_TRUE(nextFrame(*window)) << "no frame drawn in the minimal bar"; // where the canvas lies now

    // Back to zero, then a slow drag across the canvas scrubs the take: the playhead moves and
    // the sine comes out again.
    QTest::keyClick(window, Qt::Key_W);
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen->engine().transport().currentTime() == 0.0; }, kPatienceMs))
        << screen->engine().transport().currentTime();
    QQuickItem* canvas = findItem(window->contentItem(), "recordingCanvas");
    ASSERT_TRUE(canvas);
    auto at = [&](double fx) { return canvas->mapToScene({fx * canvas->width(), 0.5 * canvas->height()}).toPoint(); };
    // Nothing plays before the drag: a third of a second of the outputs, however late the server runs.
    client->startRecording();
    ASSERT_TRUE(QTest::qWaitFor([&] { return client->recordedFrames() >= std::size_t(client->sampleRate() / 3); },
                                kPatienceMs));
    client->stopRecording();
    EXPECT_LT(rms(client->recorded()), 0.001);
    client->startRecording();
    QTest::mousePress(window, Qt::LeftButton, {}, at(0.02));
    bool scrubbed = false;
    for (int step = 1; step <= 24; ++step) {
        QTest::mouseMove(window, at(0.02 + step * 0.01));
        QTest::qWait(40);
        scrubbed = scrubbed || screen->engine().isScrubbing();
    }
    const double during = screen->engine().transport().currentTime();
    QTest::mouseRelease(window, Qt::LeftButton, {}, at(0.26));
    client->stopRecording();
    EXPECT_TRUE(scrubbed);
    EXPECT_GT(during, 0.1);
    EXPECT_GT(rms(client->recorded()), 0.01);
}

TEST_F(RecordingLive, ANewSketchRecordedAndLeftIsListedWithItsTake)
{
    SorvApp root(*qGuiApp);
    QQmlApplicationEngine engine;
    ASSERT_TRUE(root.load(engine));
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
    ASSERT_TRUE(window);

    root.recordingScreens().newSketch();
    RecordingScreenController* screen = root.recordingScreens().current();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->engine().engineRunning(); }, kPatienceMs));
    auto client = playInto(screen->engine().setup().clientName, 440, 0.5f);
    ASSERT_TRUE(client);
    // The tone is in the engine's inputs once the client has run two cycles since it started.
    const std::uint64_t toneFrom = client->cycles();
    ASSERT_TRUE(QTest::qWaitFor([&] { return client->cycles() >= toneFrom + 2; }, kPatienceMs));

    screen->session().take().toggleRecord();
    ASSERT_TRUE(screen->session().take().isOverdubbing());
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->engine().elapsedSamples() >= 96000; }, kPatienceMs));
    screen->session().take().toggleRecord();

    // The top bar's way back to the library.
    QQuickItem* back = findItem(window->contentItem(), "topBar.library");
    ASSERT_TRUE(back);
    QTest::mouseClick(window, Qt::LeftButton, {}, back->mapToScene({18, 18}).toPoint());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !root.recordingScreens().current(); }, kPatienceMs));
    ASSERT_TRUE(root.store().takeSaver().waitForSaves(60000));

    ASSERT_EQ(root.store().recordings().size(), 1u);
    const SorvRecording& sketch = root.store().recordings().front();
    EXPECT_EQ(sketch.layerSnapshots.size(), 1u);
    EXPECT_GT(sketch.lengthSamples, 48000);
    expectLengthsOfTheirFiles(QFileInfo(root.store().folder(sketch.id)).path());
}

namespace {

// Every file under `folder` whose name says a take was lost or a write was cut short.
QStringList lossesUnder(const QString& folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith("/lost-take.json") || path.endsWith(".part"))
            found << path;
    }
    return found;
}

// The one sketch a process left, read back as the next launch would.
void expectOneSavedTake(const SorvProcess& sorv)
{
    EXPECT_TRUE(lossesUnder(sorv.sketchesPath()).isEmpty())
        << lossesUnder(sorv.sketchesPath()).join(", ").toStdString();
    expectLengthsOfTheirFiles(sorv.sketchesPath());
    SorvStore store(sorv.sketchesPath(), nullptr);
    ASSERT_EQ(store.recordings().size(), 1u);
    const SorvRecording& sketch = store.recordings().front();
    EXPECT_EQ(sketch.layerSnapshots.size(), 1u);
    EXPECT_GT(sketch.lengthSamples, 0);
    EXPECT_TRUE(store.takeSaver().lost().isEmpty());
}

} // namespace

TEST_F(RecordingLive, SigtermDuringATakeAndAgainAsItEndsSavesTheTake)
{
    TempDir dir;
    SorvProcess sorv(dir.path());
    ASSERT_TRUE(sorv.start({"--start-recording"})) << sorv.log().toStdString();
    // The arm starts the take as soon as the engine runs.
    ASSERT_TRUE(sorv.waitForEvent("detail.intent.arm")) << sorv.log().toStdString();
    auto client = playInto("Sorv", 440, 0.5f);
    ASSERT_TRUE(client);
    ASSERT_TRUE(sorv.waitForEvent("engine.rec.first")) << sorv.log().toStdString();

    // The first asks to quit mid-take; the second comes while the take is being saved.
    ::kill(pid_t(sorv.pid()), SIGTERM);
    ASSERT_TRUE(sorv.waitForEvent("detail.exit.commit")) << sorv.log().toStdString();
    EXPECT_EQ(sorv.terminate(), 0) << sorv.log().toStdString();
    EXPECT_EQ(sorv.eventCount("detail.exit.commit"), 1);
    EXPECT_EQ(sorv.eventCount("take.save.ok"), 1) << sorv.log().toStdString();
    EXPECT_EQ(sorv.eventCount("engine.rec.first"), 1);
    EXPECT_EQ(sorv.eventCount("app.quit.savesUnfinished"), 0);
    expectOneSavedTake(sorv);
}

TEST_F(RecordingLive, AColdStartRecordingRecordsFromTheFirstBlockWhileTheWindowIsBuilt)
{
    JackTestClient tone(serverName());
    ASSERT_TRUE(tone.ok());
    tone.playSine(440, 0.5f);
    TempDir dir;
    SorvProcess sorv(dir.path());
    {
        // The wiring a last launch left: the tone reaches both inputs from the client's first open.
        QSettings settings(sorv.environment().value("XDG_CONFIG_HOME") + "/Sorv/Sorv.ini", QSettings::IniFormat);
        settings.setValue("sorv.jack.connections",
                          QStringList{"inport 0", QString::fromStdString(tone.portName("out_1")), "inport 1",
                                      QString::fromStdString(tone.portName("out_2"))});
    }
    ASSERT_TRUE(sorv.start({"--start-recording"})) << sorv.log().toStdString();
    ASSERT_TRUE(sorv.waitForEvent("engine.rec.first")) << sorv.log().toStdString();
    // The take was running before the window was built, and the screen took it over as its own.
    const QString log = sorv.log();
    ASSERT_GE(log.indexOf("  detail.intent.arm  "), 0);
    EXPECT_LT(log.indexOf("  detail.intent.arm  "), log.indexOf("  app.window  ")) << log.toStdString();
    // A second and a half more on the server's clock (the tone client counts its frames).
    tone.startRecording();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tone.recordedFrames() >= 72000; }, kPatienceMs));
    EXPECT_EQ(sorv.terminate(), 0) << sorv.log().toStdString();
    EXPECT_EQ(sorv.eventCount("take.save.ok"), 1) << sorv.log().toStdString();
    expectOneSavedTake(sorv);

    // Nothing of the tone is missing from the tape, the blocks recorded while the main thread
    // built the window included: every 10 ms carries it once the take's fade-in is through.
    SorvStore store(sorv.sketchesPath(), nullptr);
    ASSERT_EQ(store.recordings().size(), 1u);
    const SorvRecording& sketch = store.recordings().front();
    ASSERT_EQ(sketch.layerSnapshots.size(), 1u);
    EXPECT_EQ(sketch.layerSnapshots[0].startSample, 0);
    // The tape also keeps the take's fade-out after its end.
    EXPECT_NEAR(double(sketch.layerSnapshots[0].lengthSamples), double(sketch.lengthSamples), sketch.sampleRate / 10);
    QFile file(store.tapePath(sketch.id));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const auto* frames = reinterpret_cast<const float*>(bytes.constData());
    const std::int64_t length = std::min<std::int64_t>(sketch.lengthSamples, bytes.size() / 8);
    const auto tenMs = static_cast<std::int64_t>(sketch.sampleRate / 100);
    EXPECT_GT(length, std::int64_t(sketch.sampleRate));
    std::vector<std::int64_t> quiet;
    std::vector<float> left(static_cast<std::size_t>(tenMs));
    for (std::int64_t start = 5 * tenMs; start + 6 * tenMs <= length; start += tenMs) {
        for (std::int64_t i = 0; i < tenMs; ++i)
            left[std::size_t(i)] = frames[2 * (start + i)];
        if (rms(left) < 0.5 * M_SQRT1_2 / 5)
            quiet.push_back(start);
    }
    EXPECT_TRUE(quiet.empty()) << "quiet 10 ms from frame " << quiet.front() << " of " << length;
}

TEST_F(RecordingLive, AMIDINoteEndsTheTakeOfAColdStartRecording)
{
    TempDir dir;
    SorvProcess sorv(dir.path());
    // Cold: the screen opened during the launch's first appearance must already listen to MIDI.
    ASSERT_TRUE(sorv.start({"--start-recording"})) << sorv.log().toStdString();
    ASSERT_TRUE(sorv.waitForEvent("detail.intent.arm")) << sorv.log().toStdString();
    ASSERT_TRUE(sorv.waitForEvent("midi.start")) << sorv.log().toStdString();

    // A keyboard: the app follows physical MIDI sources by itself.
    JackMIDISender keys("sorv-live-keys", "out", true);
    ASSERT_TRUE(keys.ok());
    ASSERT_TRUE(QTest::qWaitFor([&] { return keys.connected(); }, kPatienceMs)) << sorv.log().toStdString();
    // The take records: its first samples have come in.
    ASSERT_TRUE(sorv.waitForEvent("engine.rec.first")) << sorv.log().toStdString();
    // A take the connection itself had ended would show below as a second take, or one the quit ended.
    EXPECT_EQ(sorv.eventCount("take.save.ok"), 0);
    keys.play(36); // the default map's record note
    ASSERT_TRUE(sorv.waitForEvent("take.save.ok")) << sorv.log().toStdString();
    EXPECT_EQ(sorv.terminate(), 0);
    EXPECT_EQ(sorv.eventCount("detail.exit.commit"), 0); // the note ended the take, not the quit
    expectOneSavedTake(sorv);
}
