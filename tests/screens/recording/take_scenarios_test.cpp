// Whole takes through the real render core, block by block, in virtual time.
#include "session_fixture.h"

#include "store/model/sorv_tape.h"
#include "support/patience.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

using namespace sorv;
using namespace sorv::test;

TEST(TakeScenario, ATwoSecondFirstTakeMakesOneLayerAtTheEnginesRateAndOneSaveAfterTheTail)
{
    for (const double rate : {48000.0, 44100.0}) {
        SessionFixture fx(rate);
        RecordingSession& s = *fx.session;
        QSignalSpy saves(&fx.store->takeSaver(), &TakeSaver::saveFinished);
        s.take().toggleRecord();
        ASSERT_TRUE(s.take().isOverdubbing());
        ASSERT_FALSE(s.take().isArming());
        ASSERT_TRUE(fx.h->engine->transport().isRecording());
        fx.record(2.0);
        s.take().toggleRecord();
        EXPECT_FALSE(s.take().isOverdubbing());

        const SorvRecording& sketch = s.sketch();
        ASSERT_EQ(sketch.layerSnapshots.size(), 1u) << rate;
        const WaveformLayer& layer = sketch.layerSnapshots[0];
        const auto frames = std::int64_t(2.0 * rate / 256 + 0.5) * 256;
        EXPECT_EQ(layer.startSample, 0);
        EXPECT_EQ(layer.lengthSamples, frames);
        EXPECT_EQ(layer.sampleRate, rate);
        EXPECT_EQ(layer.pending, true);
        EXPECT_FALSE(layer.strokes.empty());
        EXPECT_EQ(sketch.sampleRate, rate);
        EXPECT_EQ(sketch.channels, 2);
        EXPECT_EQ(sketch.lengthSamples, frames);
        ASSERT_TRUE(s.tape());
        EXPECT_EQ(s.tape()->sampleRate(), rate);
        EXPECT_TRUE(s.take().tookThisVisit());
        EXPECT_EQ(fx.marked("first-note"), 1);

        // Nothing is written while the record tail still adds input to the tape.
        QCoreApplication::processEvents();
        EXPECT_EQ(saves.count(), 0);
        EXPECT_FALSE(QFileInfo::exists(fx.store->tapePath(sketch.id)));
        fx.settleSaves();
        EXPECT_EQ(saves.count(), 1);
        EXPECT_GE(QFileInfo(fx.store->tapePath(sketch.id)).size(), frames * 8);
        ASSERT_TRUE(fx.stored());
        EXPECT_EQ(fx.stored()->layerSnapshots.size(), 1u);

        // The spectral picture covers the take and lands on its layer.
        fx.offloaded.flush();
        ASSERT_TRUE(s.sketch().layerSnapshots[0].spectral);
        EXPECT_EQ(s.sketch().layerSnapshots[0].spectral->front(), float(frames));
    }
}

TEST(TakeScenario, ArmingWaitsForTheSaveInFlightAndAStopDuringArmingLeavesNoTrace)
{
    SessionFixture fx;
    RecordingSession& s = *fx.session;
    s.take().toggleRecord();
    fx.record(1.0);
    s.take().toggleRecord(); // the first take's save waits for its tail
    ASSERT_TRUE(fx.store->takeSaver().flight(s.sketch().id));

    for (const bool stopWhileArming : {false, true}) {
        fx.h->run(40, 256); // the previous take's record tail fades
        // Playback under the last take may still run until the engine's real-time timer finds
        // it at the tape's end; stopped here, only the arm could start it again.
        if (stopWhileArming)
            fx.h->engine->transport().setPlaying(false);
        s.take().toggleRecord();
        EXPECT_TRUE(s.take().isOverdubbing());
        EXPECT_TRUE(s.take().isArming());
        EXPECT_FALSE(fx.h->engine->transport().isRecording());
        const std::int64_t writeEnd = s.tape()->writeEnd();
        if (stopWhileArming) {
            s.take().toggleRecord();
            EXPECT_FALSE(s.take().isOverdubbing());
            EXPECT_FALSE(s.take().isArming());
        }
        fx.settleSaves();
        if (!stopWhileArming) {
            // The save finished, so the arm went on and the engine records.
            EXPECT_FALSE(s.take().isArming());
            EXPECT_TRUE(fx.h->engine->transport().isRecording());
            fx.record(0.5);
            s.take().toggleRecord();
            ASSERT_TRUE(fx.store->takeSaver().flight(s.sketch().id));
            continue;
        }
        EXPECT_FALSE(fx.h->engine->transport().isRecording());
        EXPECT_FALSE(fx.h->engine->transport().isPlaying());
        EXPECT_EQ(s.tape()->writeEnd(), writeEnd);
    }
    EXPECT_EQ(s.sketch().layerSnapshots.size(), 2u);
    EXPECT_EQ(fx.marked("first-note"), 2);
}

TEST(TakeScenario, ALoopedTakeCutsOneLayerPerPassFromWhereItsSegmentBegan)
{
    struct Case {
        double takeStart; // seconds; the loop is [1 s, 2 s]
        std::int64_t firstStart, firstLength;
    };
    for (const Case& c : {Case{1.0, 48000, 48000}, Case{0.5, 24000, 72000}, Case{1.5, 72000, 24000}}) {
        SessionFixture fx;
        SorvRecording sketch = SessionFixture::newSketch();
        sketch.sampleRate = 48000;
        sketch.channels = 2;
        sketch.lengthSamples = 3 * 48000;
        fx.open(sketch, EngineHarness::tape(48000, 300, 0.0f, 3 * 48000));
        RecordingSession& s = *fx.session;
        s.loop().setLoop(true, 1.0, 2.0);
        s.transport().relocate(c.takeStart);
        s.take().toggleRecord();
        ASSERT_TRUE(fx.h->engine->transport().isRecording());
        EXPECT_EQ(s.take().liveStartSample(), std::int64_t(c.takeStart * 48000));
        // Through the first pass, then three more loop lengths, then half of one.
        fx.record(2.0 - c.takeStart + 2.0 + 0.5);
        ASSERT_TRUE(fx.stored());
        EXPECT_EQ(fx.stored()->layerSnapshots.size(), 3u) << c.takeStart; // each cut saved at once
        // The cursor of a looped take stays inside the loop.
        const double cursor = *s.timeline().cursorFraction() * double(s.timeline().frames());
        EXPECT_GE(cursor, 48000.0);
        EXPECT_LT(cursor, 96000.0);
        s.take().toggleRecord();

        const auto& layers = s.sketch().layerSnapshots;
        ASSERT_EQ(layers.size(), 4u) << c.takeStart;
        EXPECT_EQ(layers[0].startSample, c.firstStart) << c.takeStart;
        EXPECT_EQ(layers[0].lengthSamples, c.firstLength) << c.takeStart;
        for (int i : {1, 2}) {
            EXPECT_EQ(layers[i].startSample, 48000);
            EXPECT_EQ(layers[i].lengthSamples, 48000);
        }
        EXPECT_EQ(layers[3].startSample, 48000);
        EXPECT_NEAR(double(layers[3].lengthSamples), 24000.0, 512.0) << c.takeStart;
        fx.settleSaves();
        EXPECT_EQ(fx.stored()->layerSnapshots.size(), 4u);
    }
}

TEST(TakeScenario, RelocationsDuringATakeStartTheNextSegmentsWhereTheEngineJumped)
{
    SessionFixture fx;
    RecordingSession& s = *fx.session;
    s.take().toggleRecord();
    // A relocation right after REC, before anything was recorded: no layer, but the segment moves.
    s.transport().relocate(3.0);
    fx.record(0.01, 0.5f, 64);
    EXPECT_EQ(s.take().liveStartSample(), 144000);
    EXPECT_TRUE(s.sketch().layerSnapshots.empty());
    EXPECT_TRUE(s.take().pendingRelocateStarts().empty());

    fx.record(0.5, 0.5f, 64);
    // Two relocations inside one 0.033 s stretch of audio.
    const auto settle = [&] {
        for (int i = 0; i < 10 && fx.h->engine->renderCore().seekPending(); ++i)
            fx.record(64.0 / 48000, 0.5f, 64);
    };
    s.transport().relocate(0.5);
    settle();
    fx.record(128.0 / 48000, 0.5f, 64);
    s.transport().returnToZero();
    settle();
    fx.record(0.5, 0.5f, 64);
    const auto& layers = s.sketch().layerSnapshots;
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[0].startSample, 144000);
    EXPECT_EQ(layers[1].startSample, 24000);
    EXPECT_EQ(s.take().liveStartSample(), 0);
    EXPECT_TRUE(s.take().pendingRelocateStarts().empty());
    // The time readout counts the whole take, across its cuts.
    // (Up to one hand-off of 0.033 s may still be on its way from the render thread.)
    EXPECT_NEAR(s.take().takeElapsedSeconds(), double(fx.h->engine->transport().layerTape()->writeEnd()) / 48000,
                0.034);
    EXPECT_GT(s.take().takeElapsedSeconds(), 1.0);
    s.take().toggleRecord();
    ASSERT_EQ(layers.size(), 3u);
    EXPECT_EQ(layers[2].startSample, 0);
    EXPECT_NEAR(double(layers[2].lengthSamples), 24000.0, 256.0);
}

TEST(TakeScenario, AnEngineThatCannotStartRefusesTheTakeAndSaysWhy)
{
    SessionFixture fx;
    fx.h->engine->shutdown();
    {
        std::lock_guard lock(fx.h->shared->mutex);
        fx.h->shared->openStatuses.assign(20, AudioDeviceStatus::failed);
    }
    RecordingSession& s = *fx.session;
    s.take().toggleRecord();
    EXPECT_FALSE(s.take().isOverdubbing());
    EXPECT_FALSE(s.take().isArming());
    EXPECT_TRUE(s.take().recRefused());
    EXPECT_FALSE(fx.h->engine->transport().isPlaying());
    ASSERT_EQ(fx.logs.size(), 1u);
    EXPECT_EQ(fx.logs[0].first, "detail.startTake.fail");
    EXPECT_EQ(fx.logs[0].second, "EngineError.notRunning");
    EXPECT_FALSE(s.tape());
}

TEST(TakeScenario, WaitsThatOutliveTheScreenTouchNeitherItNorTheEngine)
{
    SessionFixture fx;
    fx.session->take().toggleRecord();
    fx.record(0.5);
    fx.session->take().toggleRecord(); // the save waits for the record tail
    fx.session->take().toggleRecord(); // and the next arm for the save
    ASSERT_TRUE(fx.session->take().isArming());
    fx.session.reset();
    fx.h->engine.reset();
    fx.time.advance(std::chrono::milliseconds(20));
    ASSERT_TRUE(fx.store->takeSaver().waitForSaves(60000));
    fx.offloaded.flush();
}

TEST(TakeScenario, ASpectralPictureNeverLandsOnALayerOfTheClearedSketch)
{
    SessionFixture fx;
    RecordingSession& s = *fx.session;
    s.take().toggleRecord();
    fx.record(1.0);
    s.take().toggleRecord();
    s.clearing().clearSketch();
    EXPECT_TRUE(s.sketch().layerSnapshots.empty());
    fx.settleSaves();
    s.take().toggleRecord();
    fx.record(0.5);
    s.take().toggleRecord();
    fx.offloaded.flush(); // both pictures arrive now: the old one must be dropped
    ASSERT_EQ(s.sketch().layerSnapshots.size(), 1u);
    ASSERT_TRUE(s.sketch().layerSnapshots[0].spectral);
    EXPECT_EQ(s.sketch().layerSnapshots[0].spectral->front(), float(s.sketch().layerSnapshots[0].lengthSamples));
}

namespace {

// The loss the next launch reports for the sketch, read from what is on disk now.
std::optional<TakeSaver::Lost> lossAtNextLaunch(SessionFixture& fx)
{
    PellimarShared noFamily{std::nullopt};
    SorvStore next(fx.dir.path(), &noFamily);
    const auto& lost = next.takeSaver().lost();
    const auto it = lost.find(fx.session->sketch().id);
    return it == lost.end() ? std::nullopt : std::optional(*it);
}

} // namespace

TEST(TakeScenario, ATakeIsReportedLostFromItsFirstSampleUntilItsSave)
{
    SessionFixture fx;
    RecordingSession& s = *fx.session;
    ASSERT_TRUE(fx.store->save(s.sketch()).ok()); // a new sketch, as the library makes it
    const QString mark = TakeSaver::lostTakePath(fx.store->folder(s.sketch().id));

    s.take().toggleRecord();
    ASSERT_TRUE(fx.h->engine->transport().isRecording());
    fx.record(0.5);
    // Killed now, the next launch says so: the take's sketch is still empty on disk.
    const std::optional<TakeSaver::Lost> lost = lossAtNextLaunch(fx);
    ASSERT_TRUE(lost) << "a take recording leaves no mark";
    EXPECT_EQ(lost->reason, QStringLiteral("SORV CLOSED"));
    s.take().toggleRecord();
    EXPECT_TRUE(lossAtNextLaunch(fx)) << "a take waiting for its save leaves no mark";
    fx.settleSaves();
    EXPECT_FALSE(QFileInfo::exists(mark));
    EXPECT_FALSE(lossAtNextLaunch(fx)) << "a saved take reported lost";

    // A second take over the saved tape, killed before its save: the tape is older than it. A
    // tape written within the file clock's slack of the take's start counts as holding it, so the
    // take starts once the clock has moved past that.
    const QDateTime tapeWritten = QFileInfo(fx.store->tapePath(s.sketch().id)).lastModified();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tapeWritten.msecsTo(QDateTime::currentDateTime()) > 100; }, kPatienceMs));
    fx.h->run(40, 256);
    s.take().toggleRecord();
    ASSERT_TRUE(fx.h->engine->transport().isRecording());
    fx.record(0.5);
    EXPECT_TRUE(lossAtNextLaunch(fx));
    s.take().toggleRecord();
    fx.settleSaves();
    EXPECT_FALSE(lossAtNextLaunch(fx));
}

TEST(TakeScenario, ATakeTheEngineCouldNotStartLeavesNoMark)
{
    SessionFixture fx;
    RecordingSession& s = *fx.session;
    ASSERT_TRUE(fx.store->save(s.sketch()).ok());
    fx.h->engine->shutdown();
    {
        std::lock_guard lock(fx.h->shared->mutex);
        fx.h->shared->openStatuses.assign(20, AudioDeviceStatus::failed);
    }
    s.take().toggleRecord();
    ASSERT_TRUE(s.take().recRefused());
    EXPECT_FALSE(QFileInfo::exists(TakeSaver::lostTakePath(fx.store->folder(s.sketch().id))));
    EXPECT_FALSE(lossAtNextLaunch(fx));
}
