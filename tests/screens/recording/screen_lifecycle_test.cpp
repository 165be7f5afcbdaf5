// The recording screen's visit in virtual time: opening a sketch from the files on disk, the
// App-Intent arm, leaving and going to the background, one screen's borrowings at a time.
#include "screen_fixture.h"

#include "canvas/painters/canvas_simulations.h"
#include "screens/recording/canvas/recording_canvas.h"
#include "screens/recording/controls/transport_controls.h"
#include "screens/recording/shell/intent_arm.h"
#include "store/save_status/take_save_pullout_model.h"
#include "support/patience.h"

#include <QFileInfo>

#include <algorithm>
#include <future>
#include <thread>

using namespace sorv;
using namespace sorv::test;

namespace {

// One second in frames at the fixture's sample rate. As stereo floats that is 48000 × 2 × 4 =
// 384000 bytes, as mono 192000, the sizes that appear in the log lines below.
constexpr std::int64_t kSecond = 48000;

// Opens a saved sketch with a second of stereo tape on disk and lets the tape load.
RecordingScreenController& openWithOneSecondTape(ScreenFixture& fx)
{
    SorvRecording sketch = ScreenFixture::newSketch();
    sketch.lengthSamples = kSecond;
    // A non-fatal check, because the fatal kind returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(fx.store->save(sketch));
    fx.writeTapeFile(sketch.id, kSecond, 2);
    RecordingScreenController& screen = fx.open(sketch);
    // Opening only queues the file read. The flush runs it together with the work it hands off in
    // turn, so the caller gets a screen whose tape is in.
    fx.offloaded.flush();
    return screen;
}

// The startup task's lines, without the construction line and the engine's own.
std::vector<std::string> startupLines(const ScreenFixture& fx)
{
    // A search from the end limited to position 0 succeeds only when the text starts with the
    // prefix. Lines starting with "detail." or "loadTape." pass, except those starting with
    // "detail.init".
    std::vector<std::string> out;
    for (const std::string& line : fx.events())
        if ((line.rfind("detail.", 0) == 0 && line.rfind("detail.init", 0) != 0) || line.rfind("loadTape.", 0) == 0)
            out.push_back(line);
    return out;
}

// Puts the expected loading lines between the fixed ones the startup task writes before and after
// them. The times are always 0.0ms because the fixture's clock stands still, which lets whole
// lines be compared.
std::vector<std::string> withStartup(std::vector<std::string> loading)
{
    std::vector<std::string> lines = {"detail.task.start", "detail.recEngine.prewarm (0.0ms)",
                                      "detail.player.prewarm (0.0ms)"};
    lines.insert(lines.end(), loading.begin(), loading.end());
    lines.push_back("detail.loadExistingTape (0.0ms)");
    lines.push_back("detail.task.done isEngineReady=true");
    return lines;
}

} // namespace

TEST(ScreenOpening, TapeFilesOnDiskLoadInTheLoggedOrder)
{
    // The columns are the sketch as stored, the file put on disk, the expected log and the state
    // afterwards. A size of -1 skips the size check, for rows that leave no regular file to
    // measure.
    struct Case {
        const char* what;
        std::int64_t storedLength;
        int storedChannels;
        int fileChannels; // 0: no file; -1: a FIFO where the file should be
        std::int64_t fileFrames;
        std::vector<std::string> loading;
        std::int64_t lengthAfter;
        int channelsAfter;
        qint64 fileBytesAfter;
        std::size_t layersAfter;
    };
    // In the two rows stored as one channel the file's size decides: 192000 bytes for 48000 frames
    // is mono and gets rewritten to 384000, while a file already at 384000 is only read and the
    // channel count corrected. The FIFO row has to be refused before reading, since opening a FIFO
    // that has no writer would block.
    const Case cases[] = {
        {"stereo",
         kSecond,
         2,
         2,
         kSecond,
         {"loadTape.start bytes=384000 legacyMono=false", "loadTape.fileIO (0.0ms)", "loadTape.loaded writeEnd=48000",
          "loadTape.playerLoad (0.0ms)", "loadTape.done"},
         kSecond,
         2,
         kSecond * 8,
         1},
        {"legacy mono: rewritten as stereo",
         kSecond,
         1,
         1,
         kSecond,
         {"loadTape.start bytes=192000 legacyMono=true", "loadTape.fileIO (0.0ms)", "loadTape.loaded writeEnd=48000",
          "loadTape.playerLoad (0.0ms)", "loadTape.done"},
         kSecond,
         2,
         kSecond * 8,
         1},
        {"stale one-channel flag on a stereo file: read as stereo by its size",
         kSecond,
         1,
         2,
         kSecond,
         {"loadTape.start bytes=384000 legacyMono=false", "loadTape.fileIO (0.0ms)", "loadTape.loaded writeEnd=48000",
          "loadTape.playerLoad (0.0ms)", "loadTape.done"},
         kSecond,
         2,
         kSecond * 8,
         1},
        {"empty file",
         0,
         2,
         2,
         0,
         {"loadTape.start bytes=0 legacyMono=false", "loadTape.fileIO (0.0ms)", "loadTape.loaded writeEnd=0",
          "loadTape.playerLoad (0.0ms)", "loadTape.done"},
         0,
         2,
         0,
         0},
        {"no file", 0, 2, 0, 0, {"loadTape.noFile"}, 0, 2, -1, 0},
        {"unreadable",
         kSecond,
         2,
         -1,
         0,
         {"loadTape.start bytes=0 legacyMono=false", "loadTape.failed {tape} is not a regular file, refused"},
         kSecond,
         2,
         -1,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenFixture fx;
        SorvRecording sketch = ScreenFixture::newSketch();
        sketch.lengthSamples = c.storedLength;
        sketch.channels = c.storedChannels;
        ASSERT_TRUE(fx.store->save(sketch));
        if (c.fileChannels > 0)
            fx.writeTapeFile(sketch.id, c.fileFrames, c.fileChannels);
        else if (c.fileChannels < 0)
            fx.makeFifo(fx.store->tapePath(sketch.id));

        RecordingScreenController& screen = fx.open(sketch);
        fx.offloaded.flush();
        EXPECT_TRUE(screen.isEngineReady());
        std::vector<std::string> loading = c.loading;
        // The tape's path contains a temporary folder and a fresh identifier, so the table carries
        // a placeholder that is filled in once both exist.
        for (std::string& line : loading)
            if (const auto at = line.find("{tape}"); at != std::string::npos)
                line.replace(at, 6, fx.store->tapePath(sketch.id).toStdString());
        EXPECT_EQ(startupLines(fx), withStartup(loading));

        const SorvRecording& local = screen.session().sketch();
        EXPECT_EQ(local.lengthSamples, c.lengthAfter);
        EXPECT_EQ(local.channels, c.channelsAfter);
        EXPECT_EQ(local.layerSnapshots.size(), c.layersAfter);
        ASSERT_TRUE(fx.store->find(sketch.id));
        // The corrected channel count has to reach the store as well; otherwise the next visit
        // would start from the old flag again.
        EXPECT_EQ(fx.store->find(sketch.id)->channels, c.channelsAfter);
        if (c.fileBytesAfter >= 0) {
            EXPECT_EQ(QFileInfo(fx.store->tapePath(sketch.id)).size(), c.fileBytesAfter);
        }
        // The number of expected lines tells the outcomes apart: a tape that loads logs five, a
        // missing file one and a refused one two. An empty file also counts as loaded and gives a
        // tape.
        EXPECT_EQ(bool(screen.session().tape()), c.loading.size() > 2);
    }
}

TEST(ScreenOpening, ALegacyMonoFileIsReadAsBothSidesAndNextTimeAsStereo)
{
    ScreenFixture fx;
    SorvRecording sketch = ScreenFixture::newSketch();
    sketch.lengthSamples = kSecond;
    sketch.channels = 1;
    ASSERT_TRUE(fx.store->save(sketch));
    fx.writeTapeFile(sketch.id, kSecond, 1, 0.5f);
    fx.open(sketch);
    fx.offloaded.flush();
    const auto tape = fx.screen->session().tape();
    ASSERT_TRUE(tape);
    // Samples are interleaved, so the first two floats are the left and right side of the first
    // frame. Both must carry the one value the mono file held.
    EXPECT_EQ(tape->buffer()[0], 0.5f);
    EXPECT_EQ(tape->buffer()[1], 0.5f);
    EXPECT_TRUE(QFileInfo::exists(fx.store->wavPath(fx.screen->session().sketch())));
    // The first screen is destroyed before the log is cleared, so nothing it writes on its way out
    // can mix with the second visit's lines.
    fx.screen.reset();

    fx.logs.clear();
    // Opened from the store's copy, because the local sketch still says one channel and would not
    // show whether the correction was saved.
    fx.open(*fx.store->find(sketch.id));
    fx.offloaded.flush();
    EXPECT_EQ(fx.screen->session().sketch().channels, 2);
    EXPECT_NE(std::find(fx.logs.begin(), fx.logs.end(),
                        std::pair<std::string, std::string>("loadTape.start", "bytes=384000 legacyMono=false")),
              fx.logs.end());
    EXPECT_EQ(fx.screen->session().tape()->buffer()[1], 0.5f);
}

TEST(ScreenOpening, ATakeStillBeingSavedWinsOverTheFile)
{
    ScreenFixture fx;
    SorvRecording sketch = ScreenFixture::newSketch();
    sketch.lengthSamples = kSecond;
    sketch.channels = 1; // the pending tape is never rewritten
    ASSERT_TRUE(fx.store->save(sketch));
    fx.writeTapeFile(sketch.id, kSecond, 1);
    // The pending tape is two seconds long and the file one, so the lengths below show which of
    // them was used.
    const auto pending = EngineHarness::tape(48000, 10, 0.1f, 2 * kSecond);
    std::function<void()> release;
    // The saver's callback is kept instead of called, which holds the save open for the whole
    // visit until release is called near the end.
    fx.store->takeSaver().save(pending, sketch, [&](std::function<void()> ready) { release = std::move(ready); });

    RecordingScreenController& screen = fx.open(sketch);
    // No file read: the one job handed off is the overview layer's spectral picture.
    EXPECT_EQ(fx.offloaded.size(), 1u);
    EXPECT_EQ(fx.analyzed.size(), 1u);
    // The start line still describes the file, 192000 bytes of mono, but no fileIO line follows,
    // and the loaded end is the pending tape's 96000.
    EXPECT_EQ(startupLines(fx),
              withStartup({"loadTape.start bytes=192000 legacyMono=true", "loadTape.loaded writeEnd=96000",
                           "loadTape.playerLoad (0.0ms)", "loadTape.done"}));
    EXPECT_EQ(screen.session().tape(), pending);
    EXPECT_EQ(screen.session().sketch().lengthSamples, 2 * kSecond);
    // Still 48000 frames of four bytes: opening neither rewrote the mono file as stereo nor
    // touched it in any other way.
    EXPECT_EQ(QFileInfo(fx.store->tapePath(sketch.id)).size(), kSecond * 4);
    ASSERT_TRUE(release);
    // Lets the held save go ahead; without this the wait below could not succeed.
    release();
    EXPECT_TRUE(fx.store->takeSaver().waitForSaves(60000));
}

TEST(ScreenOpening, AnOverviewLayerHasEighteenStrokesASecondAndAtLeastEight)
{
    // At 44.1 kHz a second's 18 strokes are whole buckets of 2450 frames.
    for (const auto& [frames, strokes] : {std::pair<std::int64_t, std::size_t>{8800, 8}, {441000, 180}}) {
        ScreenFixture fx;
        SorvRecording sketch = ScreenFixture::newSketch();
        sketch.sampleRate = 44100;
        sketch.lengthSamples = frames;
        ASSERT_TRUE(fx.store->save(sketch));
        fx.writeTapeFile(sketch.id, frames, 2);
        fx.open(sketch);
        fx.offloaded.flush();
        const auto& layers = fx.screen->session().sketch().layerSnapshots;
        ASSERT_EQ(layers.size(), 1u);
        // 441000 frames divided by 2450 give 180 strokes. 8800 frames fill fewer than four such
        // buckets, so the minimum of eight applies.
        EXPECT_EQ(layers[0].strokes.size(), strokes) << frames;
        EXPECT_EQ(layers[0].lengthSamples, frames);
        // The sketch was saved without layers, so the one found here shows that the generated
        // overview is stored too.
        EXPECT_EQ(fx.store->find(sketch.id)->layerSnapshots.size(), 1u);
    }
}

TEST(ScreenOpening, LayersSavedWithoutSpectraGainThemInTheBackgroundOnceAndKeepThem)
{
    ScreenFixture fx;
    SorvRecording sketch = ScreenFixture::newSketch();
    sketch.lengthSamples = 2 * kSecond;
    // Builds a layer from its range and an optional picture. The start also shifts the creation
    // date, so layers with different starts have different dates.
    auto layer = [](std::int64_t start, std::int64_t length, std::optional<std::vector<float>> spectral) {
        WaveformLayer l;
        l.startSample = start;
        l.lengthSamples = length;
        l.sampleRate = 48000;
        l.createdAt = Date{1000.0 + double(start)};
        l.spectral = std::move(spectral);
        return l;
    };
    // The first two ranges overlap, 0 to 48000 and 24000 to 72000, and both need a picture. The
    // third already has one. The fourth starts at 144000, beyond the 96000 frames on tape, so
    // there is nothing to analyse for it.
    sketch.layerSnapshots = {layer(0, kSecond, std::nullopt), layer(kSecond / 2, kSecond, std::nullopt),
                             layer(kSecond, kSecond / 2, std::vector<float>{7.0f}),
                             layer(3 * kSecond, kSecond, std::nullopt)}; // past the tape's end
    ASSERT_TRUE(fx.store->save(sketch));
    fx.writeTapeFile(sketch.id, 2 * kSecond, 2);
    RecordingScreenController& screen = fx.open(sketch);

    // The file read brings the tape in; the first picture is then made off the main thread.
    fx.offloaded.runOnce();
    // Running a single job stops between the two stages: the tape is there, but the layers are
    // still without pictures. The user gets the tape without waiting for the analysis.
    ASSERT_TRUE(screen.session().tape());
    EXPECT_FALSE(screen.session().sketch().layerSnapshots[0].spectral);
    EXPECT_EQ(fx.offloaded.size(), 1u);

    fx.offloaded.flush();
    using Range = std::pair<std::int64_t, std::int64_t>;
    // The exact list matters: the third and fourth layers must not be asked for. The fixture's
    // picture is the length of its range, so the first two both become 48000, and the 7 of the
    // third shows it was left alone.
    EXPECT_EQ(fx.analyzed, (std::vector<Range>{{0, kSecond}, {kSecond / 2, 3 * kSecond / 2}}));
    const SorvStore reread(fx.dir.path(), &fx.noFamily); // what "meta.json" holds now
    // This points into the second store, which therefore has to stay alive until the sketch has
    // been opened again below.
    const SorvRecording* stored = reread.find(sketch.id);
    ASSERT_TRUE(stored);
    for (const SorvRecording* s : {&screen.session().sketch(), stored}) {
        const auto& layers = s->layerSnapshots;
        ASSERT_EQ(layers.size(), 4u);
        EXPECT_EQ(layers[0].spectral, std::vector<float>{float(kSecond)});
        EXPECT_EQ(layers[1].spectral, std::vector<float>{float(kSecond)});
        EXPECT_EQ(layers[2].spectral, std::vector<float>{7.0f});
        EXPECT_FALSE(layers[3].spectral);
    }

    // The next visit has nothing left to analyse.
    fx.screen.reset();
    fx.analyzed.clear();
    // Starts from what was read back from disk, so an empty list shows that the saved pictures
    // were recognised. The layer past the end still has none, and must not cause a new attempt on
    // each visit.
    fx.open(*stored);
    fx.offloaded.flush();
    EXPECT_TRUE(fx.analyzed.empty());
}

TEST(ScreenOpening, ConstructionLogsTheIdentifiersFirstBlockAndMakesTheTunedSimulations)
{
    ScreenFixture fx;
    SorvRecording sketch = ScreenFixture::newSketch();
    fx.make(sketch);
    ASSERT_FALSE(fx.logs.empty());
    EXPECT_EQ(fx.logs.front().first, "detail.init");
    // Without braces the text starts with the identifier's first group, so everything before the
    // first hyphen is what the log should show.
    const QString text = sketch.id.toString(QUuid::WithoutBraces);
    EXPECT_EQ(fx.logs.front().second, "id=" + text.left(text.indexOf('-')).toStdString());

    CanvasSimulationSet& sims = fx.screen->simulations();
    EXPECT_EQ(sims.wake.bucketCount, 240);
    EXPECT_FLOAT_EQ(sims.wake.perColumnVariance, 0.18f);
    EXPECT_EQ(sims.waterfall.columns, 96);
    EXPECT_EQ(sims.waterfall.bands, 6);
    EXPECT_FLOAT_EQ(sims.waterfall.levelGate, 0.03f);
    EXPECT_FLOAT_EQ(sims.waterfall.popDecayPerSec, 3.0f);
    // The canvas steps and paints these very ones.
    const BrushWaveformState& state = fx.screen->canvas().brushWaveformState();
    // Addresses are compared, not values. A canvas with its own copies would show the same
    // settings here, yet would miss whatever is later fed to or reset in the screen's set.
    EXPECT_EQ(state.wakeField, &sims.wake);
    EXPECT_EQ(state.beeSwarm, &sims.bees);
    EXPECT_EQ(state.sorvShipSwarm, &sims.ships);
    EXPECT_EQ(state.waterfall, &sims.waterfall);
    // The screen has only been constructed. Readiness comes with the startup task, which has not
    // been run, so the transport must not offer recording yet.
    EXPECT_FALSE(fx.screen->isEngineReady());
    EXPECT_FALSE(fx.screen->transportControls()->recordEnabled());
    EXPECT_FALSE(fx.screen->engine().engineRunning()); // nothing starts before the screen shows
}

TEST(ScreenOpening, AnAudioDeviceThatHangsWhileOpeningHoldsUpNothing)
{
    ScreenFixture fx;
    std::promise<void> letOpen;
    // The fake device's opening waits on this gate, so it hangs until the promise is fulfilled
    // further down.
    fx.device->openGate = letOpen.get_future().share();
    RecordingScreenController& screen = openWithOneSecondTape(fx);
    // Waits until the device is really inside its opening call. Without this the checks below
    // could run before the hang began and prove nothing.
    ASSERT_TRUE(waitUntil([&] { return fx.device->opening.load(); }, kPatienceMs));
    EXPECT_TRUE(screen.isEngineReady()); // the tape is in, the transport usable
    EXPECT_TRUE(screen.transportControls()->engineReady());
    EXPECT_TRUE(screen.transportControls()->recordEnabled());
    EXPECT_TRUE(screen.session().tape());
    EXPECT_FALSE(screen.engine().engineRunning());
    // Opening the gate lets the same attempt finish, and the engine has to come up without any
    // further action by the user.
    letOpen.set_value();
    EXPECT_TRUE(fx.waitForEngine());
}

TEST(ScreenOpening, ClearingTheSketchResetsTheSimulationsTheCanvasPaints)
{
    ScreenFixture fx;
    SorvRecording sketch = ScreenFixture::newSketch();
    sketch.lengthSamples = kSecond;
    fx.make(sketch).appear();
    CanvasSimulationSet& sims = fx.screen->simulations();
    sims.waterfall.feed(std::vector<float>(6, 1.0f), 0.5);
    // Makes sure the waterfall has something in it; otherwise the zero expected after clearing
    // would hold without any reset.
    ASSERT_GT(*std::max_element(sims.waterfall.active.begin(), sims.waterfall.active.end()), 0.0f);
    sims.feel.arrival = {};
    fx.screen->session().clearing().clearSketch();
    EXPECT_EQ(*std::max_element(sims.waterfall.active.begin(), sims.waterfall.active.end()), 0.0f);
    EXPECT_TRUE(sims.feel.arrival.armed); // the gem arrives again
    // The set is reset in place: the canvas holds its address, so replacing the object would leave
    // the canvas with a stale pointer.
    EXPECT_EQ(fx.screen->canvas().brushWaveformState().waterfall, &sims.waterfall);
}

TEST(ScreenArm, AnArmForThisSketchStartsTheDeviceAndRecordsBeforeTheScreenShows)
{
    ScreenFixture fx;
    // A slow device: the arm waits for its open rather than for the engine's report, which the
    // main thread would hear only after building the view.
    std::promise<void> letOpen;
    fx.device->openGate = letOpen.get_future().share();
    // Opening the screen below waits for the device on this thread, so the gate has to be opened
    // from another one. The helper first waits for the opening to begin, which ensures that the
    // arm really meets a device that is not ready.
    std::thread opener([&] {
        while (!fx.device->opening.load())
            std::this_thread::yield();
        letOpen.set_value();
    });
    SorvRecording sketch = ScreenFixture::newSketch();
    fx.request.setArmID(sketch.id);
    RecordingScreenController& screen = fx.open(sketch);
    // The helper uses the promise and the fixture by reference, so it has to finish before either
    // goes out of scope.
    opener.join();
    // The request is consumed, so a screen opened later is not armed by it again.
    EXPECT_FALSE(fx.request.armID());
    EXPECT_EQ(fx.count("detail.intent.arm"), 1);
    // Checked straight after opening, with no events processed and no time advanced, which shows
    // that the take did not depend on a later report or poll.
    EXPECT_TRUE(screen.session().take().isOverdubbing());
    EXPECT_TRUE(screen.engine().transport().isRecording());
    EXPECT_FALSE(screen.status().armStatus());
    // Now the engine's own report and two poll intervals pass. Neither may act on the arm again: a
    // second toggle would stop the take that is running.
    QCoreApplication::processEvents(); // the warm-up's own report
    fx.time.advance(IntentArm::kArmPoll * 2);
    EXPECT_EQ(fx.count("detail.intent.arm"), 1);
    EXPECT_TRUE(screen.session().take().isOverdubbing());
}

TEST(ScreenArm, AnArmWhoseDeviceIsRefusedAtFirstRecordsOnceTheEngineRuns)
{
    ScreenFixture fx;
    // The first opening takes this refusal from the queue; the queue is then empty and the
    // engine's next attempt can succeed.
    fx.device->openStatuses.push_back(AudioDeviceStatus::busy);
    SorvRecording sketch = ScreenFixture::newSketch();
    fx.request.setArmID(sketch.id);
    RecordingScreenController& screen = fx.open(sketch);
    EXPECT_EQ(fx.device->opens.load(), 1); // the arm's start waited for the warm-up's, not raced it
    // A refusal does not drop the arm: it stays visible as arming, and no take exists until the
    // engine runs.
    EXPECT_EQ(screen.status().armStatus(), ArmStatus::arming);
    EXPECT_FALSE(screen.session().take().isOverdubbing());
    // The engine's retry brings it up; the arm records on its report, without waiting for a poll.
    EXPECT_TRUE(waitUntil([&] { return fx.count("detail.intent.arm") == 1; }, kPatienceMs));
    EXPECT_TRUE(screen.session().take().isOverdubbing());
    EXPECT_FALSE(screen.status().armStatus());
    fx.time.advance(IntentArm::kArmPoll * 2); // a poll still due does nothing
    EXPECT_EQ(fx.count("detail.intent.arm"), 1);
}

TEST(ScreenArm, AnArmForAnotherSketchOrOvertakenByTheUserStartsNothing)
{
    {
        ScreenFixture fx;
        fx.request.setArmID(QUuid::createUuid());
        RecordingScreenController& screen = fx.open(ScreenFixture::newSketch());
        EXPECT_FALSE(screen.status().armStatus());
        // An arm for another sketch schedules no poll, and the request stays in place for the
        // sketch it names.
        EXPECT_EQ(fx.time.pending(), 0u);
        EXPECT_TRUE(fx.request.armID());
        EXPECT_FALSE(screen.session().take().isOverdubbing());
    }
    {
        ScreenFixture fx;
        // The device refuses the warm-up and every retry, so the arm polls; then it frees up and
        // the user's own press (which starts a stopped engine at once) is quicker than the poll.
        for (int i = 0; i < 6; ++i)
            fx.device->openStatuses.push_back(AudioDeviceStatus::busy);
        SorvRecording sketch = ScreenFixture::newSketch();
        fx.request.setArmID(sketch.id);
        RecordingScreenController& screen = fx.open(sketch);
        // Waits until the engine has given up retrying. Before that, a retry of its own could
        // start the take and the user's press would not come first.
        ASSERT_TRUE(waitUntil([&] { return screen.engine().health().isDown(); }, kPatienceMs));
        ASSERT_EQ(screen.status().armStatus(), ArmStatus::arming);
        screen.session().take().toggleRecord();
        ASSERT_TRUE(screen.session().take().isOverdubbing());
        QCoreApplication::processEvents();
        fx.time.advance(IntentArm::kArmPoll);
        // The poll finds a take already running. It has to withdraw without toggling, since that
        // would end the user's take, and without logging an arm of its own.
        EXPECT_TRUE(screen.session().take().isOverdubbing()); // not stopped by the arm
        EXPECT_EQ(fx.count("detail.intent.arm"), 0);
        EXPECT_FALSE(screen.status().armStatus());
    }
}

TEST(ScreenArm, AFirstTakeOvertakenAsItsEngineStartsLeavesItsTapeToTheRenderThread)
{
    // The user's second press lands while the first take of a sketch without a tape starts (here
    // from inside the engine's own word that it records): the take is undone and its tape not
    // kept. The tape is taken off the engine, never cleared by another thread while the render
    // thread may read it, and the next take records onto a tape of its own.
    ScreenFixture fx;
    RecordingScreenController& screen = fx.open(ScreenFixture::newSketch());
    ASSERT_TRUE(fx.waitForEngine());
    TakeRecorder& take = screen.session().take();
    std::shared_ptr<SorvTape> overtaken;
    const QMetaObject::Connection press =
        QObject::connect(&screen.engine().transport(), &EngineTransport::isRecordingChanged, [&] {
            // The signal also fires when recording ends, and the press below causes that from
            // inside this very handler. The two conditions limit the handler to the first start,
            // so it does not press again.
            if (!screen.engine().transport().isRecording() || overtaken)
                return;
            // Sharing ownership keeps the abandoned tape alive to the end of the test. Its address
            // therefore cannot be reused by the next tape, which makes the comparison below
            // meaningful.
            overtaken = screen.engine().transport().tape();
            take.toggleRecord();
        });
    // The handler runs inside this call, so both presses are over when it returns: the first
    // starts the take and the second undoes it.
    take.toggleRecord();
    QObject::disconnect(press);
    ASSERT_TRUE(overtaken);
    EXPECT_FALSE(take.isOverdubbing());
    fx.render(8, 0.3f); // the record tail
    // Moves the clock in steps of 10 ms, at most 600 ms in all, and stops early once nothing is
    // scheduled any more.
    for (int i = 0; i < 60 && fx.time.pending() > 0; ++i)
        fx.time.advance(std::chrono::milliseconds(10));
    EXPECT_TRUE(fx.offloaded.empty()) << "another thread was handed the tape the engine still reads";
    // The engine and the session both have to let go of the tape; if either kept it, the next take
    // could go onto the abandoned one.
    EXPECT_EQ(screen.engine().transport().tape(), nullptr);
    EXPECT_EQ(screen.session().tape(), nullptr);

    take.toggleRecord();
    ASSERT_TRUE(take.isOverdubbing());
    ASSERT_TRUE(screen.engine().transport().tape());
    EXPECT_NE(screen.engine().transport().tape(), overtaken);
    EXPECT_EQ(screen.engine().transport().tape()->writeEnd(), 0);
    // 48000 / 256 is cut to 187 blocks, or 47872 frames, just under a second of sound.
    fx.render(int(kSecond / 256), 0.3f);
    take.toggleRecord();
    fx.settleSaves();
    const SorvRecording* stored = fx.store->find(screen.session().sketch().id);
    ASSERT_TRUE(stored);
    // One layer for the second take alone; the undone one leaves no trace in the stored sketch.
    EXPECT_EQ(stored->layerSnapshots.size(), 1u);
}

TEST(ScreenArm, AnEngineThatNeverRunsTimesOutThenShowsMicBusyForFourSeconds)
{
    ScreenFixture fx;
    // A long run of refusals, so that neither the engine's retries nor the attempts made by the
    // polls find a free device.
    for (int i = 0; i < 200; ++i)
        fx.device->openStatuses.push_back(AudioDeviceStatus::busy);
    SorvRecording sketch = ScreenFixture::newSketch();
    fx.request.setArmID(sketch.id);
    RecordingScreenController& screen = fx.open(sketch);
    ASSERT_TRUE(waitUntil([&] { return screen.engine().health().isDown(); }, kPatienceMs));

    for (int poll = 0; poll < IntentArm::kArmPolls; ++poll) {
        // Checked before each step, so the timeout may come with the last poll but not sooner.
        // Events are processed first, so that reports from the engine arrive before the poll
        // looks.
        EXPECT_EQ(fx.count("detail.intent.arm.timeout"), 0) << poll;
        QCoreApplication::processEvents();
        fx.time.advance(IntentArm::kArmPoll);
    }
    EXPECT_EQ(fx.count("detail.intent.arm.timeout"), 1);
    EXPECT_EQ(fx.count("detail.intent.arm"), 0);
    EXPECT_GT(fx.device->opens.load(), 1); // the poll kicked the engine
    EXPECT_EQ(screen.status().armStatus(), ArmStatus::micBusy);
    EXPECT_FALSE(screen.session().take().isOverdubbing());

    // Goes to one millisecond before the notice should end and then over the edge, which pins the
    // duration from both sides.
    fx.time.advance(IntentArm::kMicBusyShown - std::chrono::milliseconds(1));
    EXPECT_EQ(screen.status().armStatus(), ArmStatus::micBusy);
    fx.time.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(screen.status().armStatus());
}

TEST(ScreenArm, ThePollStopsWhenTheScreenGoes)
{
    ScreenFixture fx;
    for (int i = 0; i < 200; ++i)
        fx.device->openStatuses.push_back(AudioDeviceStatus::failed);
    SorvRecording sketch = ScreenFixture::newSketch();
    fx.request.setArmID(sketch.id);
    fx.open(sketch);
    // Half a second with a refusing device keeps the arm waiting, so the screen leaves in the
    // middle of it.
    fx.time.advance(std::chrono::milliseconds(500));
    fx.screen->exitCommit();
    fx.time.advance(std::chrono::seconds(20));
    EXPECT_EQ(fx.count("detail.intent.arm.timeout"), 0);
    // Nothing may remain scheduled. A poll that kept renewing itself would call into a screen that
    // has gone, and would show up here as pending work.
    EXPECT_EQ(fx.time.pending(), 0u);
}

TEST(ScreenArm, AnEngineThatRunsWhileTheScreenIsLeavingStartsNoTake)
{
    ScreenFixture fx;
    fx.device->openStatuses.push_back(AudioDeviceStatus::busy); // the arm waits for the retry
    SorvRecording sketch = ScreenFixture::newSketch();
    ASSERT_TRUE(fx.store->save(sketch));
    fx.request.setArmID(sketch.id);
    RecordingScreenController& screen = fx.open(sketch);
    ASSERT_EQ(screen.status().armStatus(), ArmStatus::arming);

    // The way back is taken; the screen goes a turn later, and the engine's report comes first.
    screen.leave();
    // Asking to leave withdraws the arm at once, without waiting for the exit step further down.
    EXPECT_FALSE(screen.status().armStatus());
    // The retry succeeds only after the arm was withdrawn. The engine's report then reaches a
    // screen that still exists but is on its way out, and it must not begin a take.
    ASSERT_TRUE(fx.waitForEngine());
    QCoreApplication::processEvents();
    fx.time.advance(IntentArm::kArmPoll * 2);
    EXPECT_EQ(fx.count("detail.intent.arm"), 0);
    EXPECT_FALSE(screen.session().take().isOverdubbing());

    fx.screen->exitCommit();
    EXPECT_FALSE(fx.store->find(sketch.id)); // never recorded into: gone
}

TEST(ScreenLeaving, EmptySketchesAreDeletedOthersSaved)
{
    struct Case {
        const char* what;
        std::int64_t storedLength;
        qint64 fileFrames; // -1: no file
        bool kept;
        bool lostTake = false; // its only take lost, and not yet acknowledged
    };
    // A sketch goes only when there is nothing to lose. The third row has a stored length of 0 but
    // a full second in the file, so the length alone must not decide. The last has no audio at
    // all, yet stays because its lost take is still to be acknowledged.
    const Case cases[] = {
        {"never recorded", 0, -1, false},
        {"an empty tape file", 0, 0, false},
        {"audio in the file, stored length 0", 0, kSecond, true},
        {"audio", kSecond, kSecond, true},
        {"its only take lost", 0, -1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenFixture fx;
        SorvRecording sketch = ScreenFixture::newSketch();
        sketch.lengthSamples = c.storedLength;
        ASSERT_TRUE(fx.store->save(sketch));
        if (c.fileFrames >= 0)
            fx.writeTapeFile(sketch.id, c.fileFrames, 2);
        const QString lostTake = TakeSaver::lostTakePath(fx.store->folder(sketch.id));
        if (c.lostTake)
            fx.store->takeSaver().recordLost({sketch.id, "0:03", "SORV CLOSED", Date::now()},
                                             fx.store->folder(sketch.id), true);
        // The hold and the compose mark are both set for this sketch beforehand, so that finding
        // them empty afterwards shows that leaving cleared them.
        fx.request.setHoldFor(sketch.id);
        fx.poster.setComposeFor(sketch.id);
        fx.make(sketch).appear(); // left before the tape was read
        fx.screen->exitCommit();
        EXPECT_EQ(bool(fx.store->find(sketch.id)), c.kept);
        EXPECT_EQ(QFileInfo::exists(fx.store->folder(sketch.id)), c.kept);
        EXPECT_EQ(QFileInfo::exists(lostTake), c.lostTake);
        // Even the sketches that are kept are not reported as saved, because nothing was recorded
        // during this visit.
        EXPECT_TRUE(fx.exits.empty());
        EXPECT_FALSE(fx.request.holdFor());
        EXPECT_EQ(fx.poster.composeFor(), std::nullopt); // the poster no longer composes for it
        EXPECT_FALSE(fx.screen->engine().engineRunning());
        ASSERT_FALSE(fx.colors.empty());
        EXPECT_FALSE(fx.colors.back()); // the vibe's own accents again
    }
}

TEST(ScreenLeaving, TheTransportLetsGoBeforeTheScreenAsksToLeave)
{
    ScreenFixture fx;
    RecordingScreenController& screen = openWithOneSecondTape(fx);
    TransportControls& transport = *screen.transportControls();
    ASSERT_TRUE(transport.attached());
    ASSERT_TRUE(transport.recordEnabled());

    // Starts as true, so the check below fails both when the signal arrives before the transport
    // is detached and when it does not arrive at all.
    bool attachedWhenAsked = true;
    QObject::connect(&screen, &RecordingScreenController::leaveRequested,
                     [&] { attachedWhenAsked = transport.attached(); });
    screen.leave();
    EXPECT_FALSE(attachedWhenAsked);
    EXPECT_FALSE(transport.recordEnabled());
    transport.pressBar(int(BarButton::record)); // a late press on the departing view
    EXPECT_FALSE(screen.session().take().isOverdubbing());
}

TEST(ScreenLeaving, ARunningTakeIsCommittedAndTheVisitReportedOnce)
{
    // Covers both ways out: the second take either still runs when the screen leaves or has
    // already been stopped and saved. Apart from the commit line in the log, the results must be
    // the same.
    for (const bool runningAtExit : {true, false}) {
        SCOPED_TRACE(runningAtExit);
        ScreenFixture fx;
        SorvRecording sketch = ScreenFixture::newSketch();
        RecordingScreenController& screen = fx.open(sketch);
        ASSERT_TRUE(fx.waitForEngine());
        RecordingSession& s = screen.session();
        s.take().toggleRecord();
        fx.render(int(kSecond / 256), 0.3f);
        s.take().toggleRecord();
        // Lets the first take's tail fade and its save finish before the second take begins, so
        // the two end up as separate layers.
        fx.settleSaves();
        s.take().toggleRecord();
        fx.render(int(kSecond / 256), 0.3f);
        if (!runningAtExit) {
            s.take().toggleRecord();
            fx.settleSaves();
        }
        screen.exitCommit();
        fx.settleSaves();

        // The line is logged only when leaving itself had to end a running take.
        EXPECT_EQ(fx.count("detail.exit.commit"), runningAtExit ? 1 : 0);
        ASSERT_EQ(fx.exits.size(), 1u);
        EXPECT_EQ(fx.exits[0].first, sketch.id);
        EXPECT_EQ(fx.exits[0].second, "0:02");
        const SorvRecording* stored = fx.store->find(sketch.id);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->layerSnapshots.size(), 2u);
        // A stereo frame takes eight bytes. The file may be longer than the stored length but not
        // shorter, or the end of the sketch would be missing.
        EXPECT_GE(QFileInfo(fx.store->tapePath(sketch.id)).size(), stored->lengthSamples * 8);
        screen.exitCommit(); // once only
        EXPECT_EQ(fx.exits.size(), 1u);
    }
}

TEST(ScreenLeaving, AnInterruptedTakeIsCommittedAndFlaggedCut)
{
    ScreenFixture fx;
    RecordingScreenController& screen = fx.open(ScreenFixture::newSketch());
    ASSERT_TRUE(fx.waitForEngine());
    screen.handleRecordingInterrupted(); // nothing records: nothing changes
    EXPECT_FALSE(screen.session().take().takeCut());

    screen.session().take().toggleRecord();
    fx.render(100, 0.3f);
    screen.handleRecordingInterrupted();
    EXPECT_FALSE(screen.session().take().isOverdubbing());
    // The flag separates this from an ordinary stop: the audio recorded so far is kept as a layer,
    // and the status shows the card for a cut take.
    EXPECT_TRUE(screen.session().take().takeCut());
    EXPECT_EQ(screen.session().sketch().layerSnapshots.size(), 1u);
    EXPECT_EQ(screen.status().engineCard(), EngineCard::cut);
    // Gives the saver time to finish writing before the fixture and its temporary folder go away.
    fx.settleSaves();
}

TEST(ScreenBackground, SavesTheSketchUnlessEmptyAndAlwaysTheEngineSettings)
{
    for (const bool empty : {true, false}) {
        SCOPED_TRACE(empty);
        ScreenFixture fx;
        SorvRecording sketch = ScreenFixture::newSketch();
        sketch.lengthSamples = empty ? 0 : kSecond;
        fx.make(sketch); // a new sketch: nothing of it is on disk yet
        fx.screen->enterBackground();
        EXPECT_EQ(bool(fx.store->find(sketch.id)), !empty);
        EXPECT_EQ(QFileInfo::exists(fx.store->folder(sketch.id)), !empty);
        // One save of each kind in both runs: an empty sketch leaves nothing on disk, but the
        // engine's settings and effect chain are still stored.
        EXPECT_EQ(fx.persistence->settingsSaves, 1);
        EXPECT_EQ(fx.persistence->chainSaves, 1);
    }
}

TEST(ScreenView, TheViewTheUserSetIsKeptWithTheSketchAndTheNextVisitStartsFromIt)
{
    // A pinch to 4× in calm (3× upward), a scroll that pins the camera, then a few frames: the
    // sketch keeps the targets, not the values eased so far, and the pinned centre.
    ScreenFixture fx;
    fx.tweaks.setVibe(SorvVibe::calm);
    SorvRecording sketch = ScreenFixture::newSketch();
    sketch.lengthSamples = kSecond;
    sketch.vibe = SorvVibe::calm;
    fx.make(sketch).appear();
    RecordingCanvas& canvas = fx.screen->canvas();
    canvas.input()->pinchZoom(4.0, 4.0, 3.0, 0.5);
    canvas.input()->pinchEnd();
    canvas.frameTick(1.0);
    canvas.input()->scroll(-0.1, -35.0);
    canvas.input()->scrollEnd();
    // Four more frames, 1/24 of a second apart, are enough to start the easing but not to finish
    // it.
    for (int i = 1; i < 5; ++i)
        canvas.frameTick(1.0 + i / 24.0);
    // Shows that the zoom is still on its way to 4. If it had arrived, the stored value could not
    // tell the target from the drawn one.
    ASSERT_LT(canvas.camera().zoomX, 3.0);
    const std::optional<double> pinned = fx.screen->session().camera().camXUser();
    ASSERT_TRUE(pinned);

    fx.screen->enterBackground();
    const SorvRecording* stored = fx.store->find(sketch.id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->viewZoom, 4.0);
    EXPECT_EQ(stored->viewZoomY, 3.0);
    EXPECT_NEAR(*stored->viewPanY, canvas.camera().panYTarget, 1e-12);
    EXPECT_EQ(stored->viewPanX, pinned);

    // Return to zero lets the camera follow again: the leave step saves no pin.
    fx.screen->session().transport().returnToZero();
    fx.screen->exitCommit();
    // Looked up again after the second save, so the check does not rely on the pointer obtained
    // before it.
    stored = fx.store->find(sketch.id);
    ASSERT_TRUE(stored);
    EXPECT_FALSE(stored->viewPanX);

    // A fresh fixture has its own store, tweaks and screen, so the view can only come from the
    // sketch handed over. The first fixture has to stay alive, since the sketch still lies in its
    // store.
    ScreenFixture next;
    next.tweaks.setVibe(SorvVibe::calm);
    next.make(*stored).appear();
    const ZoomPanCamera& camera = next.screen->canvas().camera();
    // The drawn zoom is already 4 before any frame has run, so the view opens in place and does
    // not ease in from 1.
    EXPECT_EQ(camera.zoomX, 4.0);
    EXPECT_EQ(camera.zoomYTarget, 3.0);
    EXPECT_NEAR(camera.panY, *stored->viewPanY, 1e-12);
}

TEST(ScreenOwnershipOfBorrowings, ALateLeaverNeverClearsTheNextScreensColour)
{
    ScreenFixture fx;
    SorvRecording first = ScreenFixture::newSketch();
    first.pickedColor = WaveformColor{1.0, 0.0, 0.0};
    first.lengthSamples = kSecond;
    auto& a = fx.make(first);
    a.appear();
    // Taking the screen out of the fixture keeps it alive while the next one is made. Both then
    // use the same ownership record and the same list of applied colours.
    auto older = std::move(fx.screen);

    SorvRecording second = ScreenFixture::newSketch();
    second.pickedColor = WaveformColor{0.0, 0.0, 1.0};
    second.lengthSamples = kSecond;
    fx.make(second).appear();
    ASSERT_TRUE(fx.colors.back());
    EXPECT_EQ(fx.colors.back()->blue, 1.0);

    // The older screen leaves after the newer one has taken over, so its clean-up must not reset
    // the colour. Only the exit of the current screen, below, ends with an empty one.
    older->exitCommit();
    ASSERT_TRUE(fx.colors.back());
    EXPECT_EQ(fx.colors.back()->blue, 1.0);
    fx.screen->exitCommit();
    EXPECT_FALSE(fx.colors.back());
}

TEST(ScreenLeaving, TheLibrarysSavedNoticeWaitsForTheTakeToBeWritten)
{
    ScreenFixture fx;
    TakeSavePulloutModel pullout(&fx.store->takeSaver());
    pullout.setShowWork(false); // only the notice can show
    RecordingScreenController& screen = fx.open(ScreenFixture::newSketch());
    ASSERT_TRUE(fx.waitForEngine());
    screen.session().take().toggleRecord();
    fx.render(int(kSecond / 256), 0.3f);
    screen.exitCommit(); // the library puts up its notice as soon as it is told
    // The visit is reported as part of leaving, before the tail has faded and the take is on disk.
    ASSERT_EQ(fx.exits.size(), 1u);
    pullout.setNotice(fx.exits[0].first, fx.exits[0].second, "SAVED");
    // The clock has not moved since leaving, so the save is still outstanding and the notice has
    // to be held back. It appears after the fixture has let the saver finish.
    EXPECT_NE(pullout.kind(), "notice");
    fx.settleSaves();
    EXPECT_EQ(pullout.kind(), "notice");
}
