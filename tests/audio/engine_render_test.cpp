// Block-level tests of the engine's render pass on the offline harness.
#include "engine_harness.h"
#include "platform/realtime/realtime.h"
#include "support/patience.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <chrono>
#include <cmath>
#include <limits>
#include <regex>
#include <thread>

using namespace sorv;
using namespace sorv::test;

namespace {

float constantInput(float left, float right, std::int64_t, int channel)
{
    return channel == 0 ? left : right;
}

} // namespace

TEST(EngineRender, IdleOutputIsSilentUnlessMonitoringThenSoftClipped)
{
    struct Case {
        bool monitor;
        float input;
        float expected;
    };
    for (const Case& c : {Case{false, 0.5f, 0.0f}, Case{true, 0.5f, 0.6875f}, Case{true, 1.5f, 1.0f},
                          Case{true, -3.0f, -1.0f}, Case{true, -0.25f, -0.25f * (1.5f - 0.5f * 0.0625f)}}) {
        EngineHarness h;
        h.engine->setIsMonitoring(c.monitor);
        h.run(4, 256, [&](std::int64_t, int) { return c.input; });
        for (std::size_t i = 0; i < h.outL.size(); ++i) {
            ASSERT_FLOAT_EQ(h.outL[i], c.expected) << "monitor " << c.monitor << " input " << c.input;
            ASSERT_FLOAT_EQ(h.outR[i], c.expected);
        }
    }
}

TEST(EngineRender, ABlockLongerThanTheBuffersRendersWholeAsOnePass)
{
    EngineHarness h;
    h.engine->setIsMonitoring(true);
    const std::uint64_t before = h.engine->renderCore().renderPasses();
    for (unsigned frames : {4097u, 8192u}) {
        h.run(1, frames, [](std::int64_t, int) { return 0.5f; });
        ASSERT_EQ(h.outL.size(), frames);
        // The monitored input, eased in by the input processor, to the block's last frame.
        EXPECT_FLOAT_EQ(h.outL.back(), 0.6875f) << frames;
        EXPECT_FLOAT_EQ(h.outL[EngineRenderCore::maxFrames], h.outL.back()) << frames;
    }
    EXPECT_EQ(h.engine->renderCore().renderPasses(), before + 2);
}

TEST(EngineRender, RoutingTableFeedsTheRightChannelsToThePasses)
{
    struct Case {
        InputRouting routing;
        unsigned channels;
        float left, right; // what the processor passes at the centre (output = its input)
    };
    const float L = 0.2f, R = -0.4f;
    for (const Case& c :
         {Case{InputRouting::stereo12, 2, L, R}, Case{InputRouting::stereo12, 1, L, L},
          Case{InputRouting::summed, 2, 0.5f * (L + R), 0.5f * (L + R)}, Case{InputRouting::summed, 1, L, L},
          Case{InputRouting::left, 2, L, L}, Case{InputRouting::right, 2, R, R}, Case{InputRouting::right, 1, L, L}}) {
        EngineHarness h(48000, c.channels);
        h.engine->processor().setInputRouting(c.routing);
        h.engine->setIsMonitoring(true);
        h.run(2, 128, [&](std::int64_t f, int ch) { return constantInput(L, R, f, ch); });
        EXPECT_FLOAT_EQ(h.outL.back(), rt::softClip(c.left)) << rawValue(c.routing).toStdString() << " " << c.channels;
        EXPECT_FLOAT_EQ(h.outR.back(), rt::softClip(c.right)) << rawValue(c.routing).toStdString() << " " << c.channels;
    }
}

// The event log's "engine.rec.first" says how long ago the take's first sample was recorded,
// counting a main thread that came for the samples late, not only the length of their batch.
TEST(EngineRender, TheFirstSamplesAgeCountsAMainThreadThatCameLate)
{
    using namespace std::chrono_literals;
    EngineHarness h;
    ASSERT_FALSE(h.engine->transport().startRecording(EngineHarness::tape(48000, 10)).error);
    testing::internal::CaptureStdout();
    h.run(14, 256, {}, false); // two batches of 33 ms of audio wait in the ring
    std::this_thread::sleep_for(300ms);
    h.engine->drainRenderHandOff();
    const std::string log = testing::internal::GetCapturedStdout();
    std::smatch age;
    ASSERT_TRUE(std::regex_search(log, age, std::regex("engine\\.rec\\.first  samples=[0-9]+ recorded ([0-9.]+)ms ago")))
        << log;
    EXPECT_GE(std::stod(age[1]), 300.0) << log;
}

TEST(EngineRender, OverdubSumsIntoTheTapeAtThePlayPositionAndFillsTheLayer)
{
    EngineHarness h;
    auto tape = EngineHarness::tape(48000, 10, 0.25f, 48000);
    auto layer = EngineHarness::tape(48000, 10);
    h.install(tape);
    const auto started = h.engine->transport().startRecording(tape, 1000, false, layer);
    ASSERT_FALSE(started.error);
    EXPECT_EQ(started.tape, tape);
    h.run(40, 256, [](std::int64_t, int ch) { return ch == 0 ? 0.5f : -0.5f; });

    const float* t = tape->buffer();
    // The take fades in from silence: the first frame carries 0.0015 of the input.
    EXPECT_FLOAT_EQ(t[2 * 1000], 0.25f + 0.0015f * 0.5f);
    EXPECT_FLOAT_EQ(t[2 * 1000 + 1], 0.25f - 0.0015f * 0.5f);
    EXPECT_FLOAT_EQ(t[2 * 999], 0.25f); // before the play position: untouched
    // After about 10000 frames the envelope is nearly 1.
    EXPECT_NEAR(t[2 * 11000], 0.75f, 0.001f);
    EXPECT_EQ(tape->writeEnd(), 48000); // summed inside the written part
    EXPECT_EQ(h.engine->playPosition(), 1000 + 40 * 256);
    // The layer holds the take alone, from its own frame 0.
    EXPECT_FLOAT_EQ(layer->buffer()[0], 0.0015f * 0.5f);
    EXPECT_NEAR(layer->buffer()[2 * 10000], 0.5f, 0.001f);
    EXPECT_EQ(layer->writeEnd(), 40 * 256);
    // Results reach the main thread every 0.033 s of audio: after every 7th block of 256 frames.
    EXPECT_EQ(h.engine->elapsedSamples(), 35 * 256);
    EXPECT_EQ(h.engine->levels().size(), 35);
}

TEST(EngineRender, LoopWrapsAtTheFirstBlockPastTheEndAndReportsEachPass)
{
    EngineHarness h;
    auto tape = EngineHarness::tape(48000, 10, 0.1f, 48000);
    h.install(tape);
    h.engine->transport().setLoop(true, 0.0, 0.1); // frames 0 … 4800
    ASSERT_EQ(h.engine->loopEndSample(), 4800);
    int wraps = 0;
    h.engine->setOnLoopWrap([&](const QList<float>& levels, std::int64_t, std::int64_t) {
        ++wraps;
        EXPECT_FALSE(levels.isEmpty());
    });
    ASSERT_FALSE(h.engine->transport().startRecording(tape, 0).error);
    std::int64_t highest = 0;
    for (int b = 0; b < 200; ++b) {
        h.run(1, 256, [](std::int64_t, int) { return 0.2f; });
        highest = std::max(highest, h.engine->playPosition());
    }
    // A pass runs to the first block start at or past 4800 (19 × 256 = 4864).
    EXPECT_EQ(highest, 4864);
    EXPECT_GE(wraps, 9);
    EXPECT_LE(wraps, 11);

    // A loop whose start is not before its end stays off.
    h.engine->transport().setLoop(true, 5, 2);
    EXPECT_FALSE(h.engine->loopActive());
}

TEST(EngineRender, SeekDuringATakeFadesOutJumpsAndSplitsOnceWithItsTarget)
{
    EngineHarness h;
    auto tape = EngineHarness::tape(48000, 10);
    h.install(tape);
    int splits = 0;
    std::int64_t jumpedTo = -1, splitFrames = 0;
    h.engine->setOnTakeSplit([&](const QList<float>& levels, std::int64_t frames, std::int64_t target) {
        ++splits;
        jumpedTo = target;
        splitFrames = frames;
        EXPECT_FALSE(levels.isEmpty());
    });
    ASSERT_FALSE(h.engine->transport().startRecording(tape, 0).error);
    h.run(200, 256, [](std::int64_t, int) { return 0.5f; }); // envelope ≈ 1
    ASSERT_GT(h.engine->renderCore().recordEnvelope(), 0.99f);
    const std::int64_t before = h.engine->playPosition();

    h.engine->transport().seek(3.0);
    int fadeBlocks = 0;
    while (h.engine->renderCore().seekPending() && fadeBlocks < 10) {
        h.run(1, 64, [](std::int64_t, int) { return 0.5f; });
        ++fadeBlocks;
    }
    // 0.98 per frame down to 0.02 takes at least 194 frames, rounded up to block starts.
    EXPECT_GE((fadeBlocks - 1) * 64, 194);
    EXPECT_EQ(h.engine->playPosition(), 144000 + 64);
    // Frames written just before the jump carry the faded input.
    EXPECT_LT(tape->buffer()[2 * (before + (fadeBlocks - 1) * 64 - 1)], 0.02f * 0.5f + 1e-6f);
    h.run(100, 256, [](std::int64_t, int) { return 0.5f; });
    EXPECT_EQ(splits, 1);
    EXPECT_EQ(jumpedTo, 144000);
    // The split covers what was recorded before the jump, not the frames after it in the same batch.
    EXPECT_EQ(splitFrames, before + (fadeBlocks - 1) * 64);
    // The take resumes with a fast fade-in at the new place.
    EXPECT_GT(tape->buffer()[2 * 144000], 0.0f);
    EXPECT_LT(tape->buffer()[2 * 144000], 0.04f * 0.5f);
    EXPECT_NEAR(tape->buffer()[2 * (144000 + 200)], 0.5f, 0.02f);

    // Not recording: the jump happens at the next block, without a fade or a split.
    h.engine->transport().stopRecording();
    h.run(40, 256);
    h.engine->transport().seek(1.0);
    h.run(1, 256);
    EXPECT_EQ(h.engine->playPosition(), 48000);
    EXPECT_EQ(splits, 1);
}

namespace {

// Every cut the engine reports during a take, in order.
struct Cut {
    bool wrap;
    qsizetype levels;
    std::int64_t frames;
    std::int64_t jumpedTo;
    friend bool operator==(const Cut&, const Cut&) = default;
};

struct CutLog {
    std::vector<Cut> cuts;
    explicit CutLog(SorvAudioEngine& engine)
    {
        engine.setOnLoopWrap([this](const QList<float>& l, std::int64_t f, std::int64_t to) {
            cuts.push_back({true, l.size(), f, to});
        });
        engine.setOnTakeSplit([this](const QList<float>& l, std::int64_t f, std::int64_t to) {
            cuts.push_back({false, l.size(), f, to});
        });
    }
};

float half(std::int64_t, int)
{
    return 0.5f;
}

} // namespace

TEST(EngineRender, AJumpPastTheLoopEndReportsTheSplitThenTheWrapEachWithItsTarget)
{
    // 2048-frame blocks: every block is its own hand-off (0.033 s = 1584 frames).
    EngineHarness h;
    auto tape = EngineHarness::tape(48000, 10);
    h.install(tape);
    h.engine->transport().setLoop(true, 0.0, 4096.0 / 48000.0);
    CutLog log(*h.engine);
    ASSERT_FALSE(h.engine->transport().startRecording(tape, 0).error);
    h.run(1, 2048, half);
    h.engine->transport().seek(5000.0 / 48000.0); // past the loop end: the jump and a wrap land in one block
    h.run(1, 2048, half); // fades out
    ASSERT_TRUE(log.cuts.empty());
    h.run(1, 2048, half); // jumps, then wraps at once
    const std::vector<Cut> expected = {{false, 2, 4096, 5000}, {true, 0, 0, 0}};
    EXPECT_EQ(log.cuts, expected);
    EXPECT_EQ(h.engine->playPosition(), 2048);
    EXPECT_EQ(h.engine->elapsedSamples(), 2048);
}

TEST(EngineRender, EverySeekOfATakeIsReportedWithItsOwnTargetEvenWithoutLevels)
{
    EngineHarness h;
    auto tape = EngineHarness::tape(48000, 10);
    h.install(tape);
    CutLog log(*h.engine);
    // A seek right after REC, before a block was recorded: the split carries nothing but its target.
    ASSERT_FALSE(h.engine->transport().startRecording(tape, 0).error);
    h.engine->transport().seek(1.0);
    h.run(1, 64, half);
    ASSERT_EQ(log.cuts.size(), 1u);
    EXPECT_EQ(log.cuts[0], (Cut{false, 0, 0, 48000}));

    // Two relocations inside one 0.033 s hand-off window: two splits, in order, each with its target.
    h.run(60, 64, half); // envelope up
    log.cuts.clear();
    auto settle = [&] {
        for (int i = 0; i < 10 && h.engine->renderCore().seekPending(); ++i)
            h.run(1, 64, half);
    };
    h.engine->transport().seek(2.0);
    settle();
    h.run(2, 64, half);
    h.engine->transport().seek(3.0);
    settle();
    h.run(20, 64, half);
    ASSERT_EQ(log.cuts.size(), 2u);
    EXPECT_EQ(log.cuts[0].jumpedTo, 96000);
    EXPECT_EQ(log.cuts[1].jumpedTo, 144000);
    EXPECT_GT(log.cuts[1].frames, 0);
    EXPECT_FALSE(log.cuts[0].wrap || log.cuts[1].wrap);
}

TEST(EngineRender, ALongSegmentsLevelsSpanTheWholeSegment)
{
    EngineHarness h;
    auto tape = EngineHarness::tape(48000, 60);
    h.install(tape);
    ASSERT_FALSE(h.engine->transport().startRecording(tape, 0).error);
    // 6000 blocks of 256 frames: 32 s, more blocks than the batch holds. Loud only in the first 100.
    for (int chunk = 0; chunk < 60; ++chunk)
        h.run(100, 256, [&](std::int64_t, int) { return chunk == 0 ? 0.5f : 0.01f; });
    const QList<float>& levels = h.engine->levels();
    ASSERT_LE(levels.size(), SorvAudioEngine::maxLevels);
    EXPECT_GE(levels.size(), SorvAudioEngine::maxLevels / 2);
    // The loud start is still there, at the front.
    EXPECT_GT(levels.front(), 0.4f);
    EXPECT_LT(levels.back(), 0.05f);
}

TEST(EngineRender, RecordTailKeepsAddingTheFadingInputAfterStop)
{
    EngineHarness h;
    auto tape = EngineHarness::tape(48000, 10);
    h.install(tape);
    ASSERT_FALSE(h.engine->transport().startRecording(tape, 0).error);
    h.run(100, 256, [](std::int64_t, int) { return 0.5f; });
    const std::int64_t stoppedAt = h.engine->playPosition();
    h.engine->transport().stopRecording();
    h.run(40, 256, [](std::int64_t, int) { return 0.5f; });
    // (1 − 0.0015)^k falls to 0.0005 after about 5060 frames.
    const std::int64_t tail = tape->writeEnd() - stoppedAt;
    EXPECT_GE(tail, 4900);
    EXPECT_LE(tail, 5400);
    EXPECT_EQ(h.engine->renderCore().recordEnvelope(), 0.0f);
    const std::int64_t parked = h.engine->playPosition();
    h.run(4, 256, [](std::int64_t, int) { return 0.5f; });
    EXPECT_EQ(h.engine->playPosition(), parked); // idle path: the position no longer moves
    EXPECT_EQ(tape->writeEnd(), stoppedAt + tail);
}

TEST(EngineRender, NonFiniteSamplesFromTheChainBecomeSilence)
{
    EngineHarness h;
    auto tape = EngineHarness::tape(48000, 10);
    h.install(tape);
    h.engine->setIsMonitoring(true);
    ASSERT_FALSE(h.engine->transport().startRecording(tape, 0).error);
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    h.run(50, 256, [&](std::int64_t f, int) { return f % 2 ? bad[f % 3] : 0.5f; });
    for (std::int64_t i = 0; i < 2 * tape->writeEnd(); ++i)
        ASSERT_TRUE(std::isfinite(tape->buffer()[i])) << i;
    for (std::size_t i = 0; i < h.outL.size(); ++i)
        ASSERT_TRUE(std::isfinite(h.outL[i]) && std::isfinite(h.outR[i])) << i;
    // The processor's filter states stayed finite too, so good input still comes through.
    EXPECT_TRUE(std::isfinite(h.engine->processor().lpStateL()));
    EXPECT_NEAR(tape->buffer()[2 * 10000], 0.5f, 0.01f);
}

TEST(EngineRender, InputPastTheTapeCapacityIsDroppedAndReportedAsFull)
{
    EngineHarness h;
    auto tape = EngineHarness::tape(48000, 1000.0 / 48000.0); // 1000 frames
    ASSERT_EQ(tape->capacity(), 1000);
    h.install(tape);
    QSignalSpy full(&h.engine->transport(), &EngineTransport::tapeFullChanged);
    ASSERT_FALSE(h.engine->transport().startRecording(tape, 900).error);
    h.run(1, 64, [](std::int64_t, int) { return 0.5f; });
    h.engine->tick();
    EXPECT_FALSE(h.engine->transport().tapeFull());
    h.run(2, 64, [](std::int64_t, int) { return 0.5f; }); // reaches frames 964 … 1091
    h.engine->tick();
    EXPECT_TRUE(tape->didClampAtCapacity());
    EXPECT_TRUE(h.engine->transport().tapeFull());
    EXPECT_EQ(full.count(), 1);
    EXPECT_EQ(tape->writeEnd(), 1000);
}

TEST(EngineRender, PositionsLoopsAndTakesFollowTheTapeRateWhenTheDeviceRunsAtAnother)
{
    EngineHarness h(44100);
    ASSERT_EQ(h.engine->sampleRate(), 44100);
    auto tape = EngineHarness::tape(48000, 10, 0.0f, 48000 * 5);
    h.install(tape);
    h.engine->transport().setLoop(true, 1.0, 2.0);
    EXPECT_EQ(h.engine->loopStartSample(), 48000);
    EXPECT_EQ(h.engine->loopEndSample(), 96000);
    h.engine->transport().setLoop(false, 0, 0);

    // One second of device time moves the head by one second of tape.
    h.engine->transport().play(1.0);
    EXPECT_EQ(h.engine->playPosition(), 48000);
    h.run(100, 441);
    EXPECT_NEAR(double(h.engine->playPosition()), 96000.0, 1.0);

    // A 1 kHz input recorded at 44100 Hz lands on the tape as 1 kHz at 48000 Hz.
    h.engine->transport().setPlaying(false);
    ASSERT_FALSE(h.engine->transport().startRecording(tape, 0).error);
    h.run(200, 441, [](std::int64_t f, int) { return sine(f, 1000, 44100); });
    std::vector<double> recorded;
    for (std::int64_t k = 20000; k < 68000; ++k)
        recorded.push_back(tape->buffer()[2 * k]);
    EXPECT_GT(sineCorrelation(recorded, 1000, 48000), 0.999);
    EXPECT_NEAR(double(h.engine->playPosition()), 96000.0, 1.0);
}

TEST(EngineRender, LiveRingKeepsTheNewestSecondOfProcessedInput)
{
    EngineHarness h;
    std::vector<float> dest(60000);
    EXPECT_EQ(h.engine->copyLive(dest.data(), 100), 0);
    h.run(10, 100, [](std::int64_t f, int) { return float(f); });
    EXPECT_EQ(h.engine->copyLive(dest.data(), 5000), 1000);
    EXPECT_EQ(dest[999], 999.0f);
    h.run(500, 100, [](std::int64_t f, int) { return float(f % 1000) / 1000.0f; });
    EXPECT_EQ(h.engine->copyLive(dest.data(), 60000), 48000);
    EXPECT_FLOAT_EQ(dest[47999], 0.999f);
}

TEST(EngineTransport, NormalisationGainFollowsTheTapePeak)
{
    struct Case {
        float peak;
        float gain;
    };
    for (const Case& c : {Case{0.5f, 1.9f}, Case{0.01f, 16.0f}, Case{0.0f, 1.0f}}) {
        EngineHarness h;
        auto tape = EngineHarness::tape(48000, 1, 0.0f, 1000);
        tape->buffer()[2 * 500 + 1] = -c.peak;
        QSignalSpy loaded(&h.engine->transport(), &EngineTransport::tapeLoaded);
        h.install(tape);
        ASSERT_TRUE(loaded.wait(kPatienceMs));
        EXPECT_FLOAT_EQ(h.engine->normalizationGain(), c.gain) << c.peak;
        EXPECT_DOUBLE_EQ(h.engine->transport().duration(), 1000.0 / 48000.0);
    }
}

TEST(EngineTransport, RequestsTakeEffectInOrderWhetherNoStreamRunsOrNoBlockComesForMoreThanTheQueueHolds)
{
    // Each tape frame holds its own number (scaled): a block's first sample says where it began,
    // at the gain playback has there (its first frame ramps in from silence).
    const float rampsIn = 1.0f / float(RenderPlayFade::rampFrames);
    const auto numbered = [] {
        auto t = EngineHarness::tape(48000, 10, 0.0f, 0);
        for (std::int64_t f = 0; f < 480000; ++f)
            t->buffer()[2 * f] = t->buffer()[2 * f + 1] = float(f) * 1e-6f;
        t->setWriteEnd(480000);
        return t;
    };
    const auto startsAt = [](const EngineHarness& h, std::int64_t frame, float gain = 1.0f) {
        return h.outL.front() == rt::softClip(gain * (float(frame) * 1e-6f));
    };

    // The device stopped: what is asked meanwhile is there when it runs again.
    {
        EngineHarness h;
        h.engine->transport().setNormalizePlayback(false);
        h.install(numbered());
        h.engine->shutdown();
        h.engine->transport().setLoop(true, 1.0, 1.5);
        h.engine->transport().play(2.0);
        h.engine->transport().setPlayhead(1.25);
        EXPECT_EQ(h.engine->playPosition(), 60000);
        h.engine->start();
        ASSERT_TRUE(waitUntil([&] { return h.engine->engineRunning(); }, kPatienceMs));
        h.run(1, 256);
        EXPECT_TRUE(startsAt(h, 60000, rampsIn));
        h.run(46, 256); // up to the loop's end at 72000
        h.run(3, 256);  // the wrap, the loop's end ramping out under its start ramping in
        EXPECT_EQ(h.engine->playPosition(), 48000 + 3 * 256) << "the loop set while stopped wraps";
        h.run(1, 256);
        EXPECT_TRUE(startsAt(h, 48000 + 3 * 256)) << "past the crossfade, the loop's start plays whole";
    }
    // A stream that stopped calling back: more requests than the queue holds, the last one wins.
    {
        EngineHarness h;
        h.engine->transport().setNormalizePlayback(false);
        h.install(numbered());
        h.engine->transport().play(0.0);
        const int requests = int(EngineRenderCore::commandCapacity) * 3 + 7;
        std::int64_t frame = 0;
        for (int k = 0; k < requests; ++k) {
            frame = 1000 + 37 * std::int64_t(k);
            h.engine->transport().setPlayhead((double(frame) + 0.5) / 48000.0);
            ASSERT_EQ(h.engine->playPosition(), frame);
        }
        h.run(1, 256);
        EXPECT_TRUE(startsAt(h, frame, rampsIn));
        EXPECT_EQ(h.engine->playPosition(), frame + 256);
    }
}

TEST(EngineTransport, PlaybackStopsAtTheEndOfTheTapeUnlessRecording)
{
    EngineHarness h;
    auto tape = EngineHarness::tape(48000, 10, 0.1f, 4800);
    h.install(tape);
    h.engine->transport().play(0);
    h.run(18, 256);
    h.engine->tick();
    EXPECT_TRUE(h.engine->transport().isPlaying());
    h.run(1, 256);
    h.engine->tick();
    EXPECT_FALSE(h.engine->transport().isPlaying());
    EXPECT_EQ(h.engine->playPosition(), 0);

    // While recording, the tape grows instead.
    ASSERT_FALSE(h.engine->transport().startRecording(tape, 4000).error);
    h.run(20, 256, [](std::int64_t, int) { return 0.2f; });
    h.engine->tick();
    EXPECT_TRUE(h.engine->transport().isRecording());
    EXPECT_EQ(tape->writeEnd(), 4000 + 20 * 256);
    // A second start while a take runs returns the same tape and changes nothing.
    const auto again = h.engine->transport().startRecording(nullptr, 0);
    EXPECT_EQ(again.tape, tape);
    EXPECT_EQ(h.engine->playPosition(), 4000 + 20 * 256);
}

TEST(EngineRender, LoadingATapeSetsThePeakGainOnlyWhenNormalisationIsOn)
{
    for (const bool normalize : {true, false}) {
        EngineHarness h;
        h.engine->transport().setNormalizePlayback(normalize);
        h.engine->setNormalizationGain(3.0f); // left from an earlier tape
        QSignalSpy loaded(&h.engine->transport(), &EngineTransport::tapeLoaded);
        h.install(EngineHarness::tape(48000, 1, 0.1f, 4800));
        ASSERT_TRUE(loaded.wait(kPatienceMs));
        EXPECT_FLOAT_EQ(h.engine->normalizationGain(), normalize ? 9.5f : 1.0f) << normalize;
    }
}
