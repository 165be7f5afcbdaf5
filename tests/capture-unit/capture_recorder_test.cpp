// The recorder on its own: the test thread plays the render thread, and writer jobs run when
// the test drains them, so every hand-off happens at a known point.
#include "capture_recorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace sorv::capture {
namespace {

// Stands in for the writer thread: post() only keeps a copy of the job, and nothing runs until a
// test calls drain(). Between the two a test can look at `jobs` to see what was handed over.
class QueuedWriter final : public WriterQueue {
public:
    bool post(const WriterJob& job) noexcept override
    {
        // A refused job is not stored, so a later drain() cannot run it.
        if (refuse)
            return false;
        jobs.push_back(job);
        return true;
    }
    void drain(CaptureRecorder& recorder)
    {
        // Jobs run in the order they were posted. A job must not post another one from here, since
        // push_back could invalidate the range this loop walks.
        for (const WriterJob& job : jobs)
            recorder.runJob(job);
        jobs.clear();
    }
    std::vector<WriterJob> jobs;
    bool refuse = false;
};

class RecorderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        recorder.setWriter(&writer);
        // About two seconds at 48 kHz. Tests that need to reach the end sooner allocate a smaller
        // tape themselves.
        recorder.allocateTape(48000, 100'000);
    }

    // One block of a constant level on both channels.
    void block(int64_t frames, float left = 0.25f, float right = -0.5f)
    {
        // These buffers die when block() returns, so record() has to be done with the samples by
        // then.
        std::vector<float> l(size_t(frames), left), r(size_t(frames), right);
        const float* buffers[2] = {l.data(), r.data()};
        recorder.record(buffers, 2, frames);
    }
    // The tape is interleaved stereo: frame 1250, channel 1 is sample 2501. The index is not
    // checked against the capacity.
    float tapeAt(int64_t frame, int channel) const { return recorder.tape()[frame * 2 + channel]; }

    // Declared before the recorder and so destroyed after it, which keeps the pointer given to
    // setWriter() valid for the recorder's whole life.
    QueuedWriter writer;
    CaptureRecorder recorder;
};

TEST(RecorderCapacity, TapeHoldsThreeMinutesUpToTheCeiling)
{
    struct Case {
        double rate;
        int64_t frames;
    };
    // 180 seconds are 44100 * 180 = 7,938,000 and 48000 * 180 = 8,640,000 frames. At 96000 they
    // would be 17,280,000, so the ceiling of 9,000,000 applies.
    for (const Case& c : {Case{44100, 7'938'000}, Case{48000, 8'640'000}, Case{96000, 9'000'000}}) {
        CaptureRecorder recorder;
        recorder.prepare(c.rate);
        EXPECT_EQ(recorder.capacityFrames(), c.frames) << c.rate;
        EXPECT_EQ(recorder.sampleRate(), c.rate);
        // The right sample of the last frame: the tape spans two samples per frame and starts out
        // silent.
        EXPECT_EQ(recorder.tape()[c.frames * 2 - 1], 0.0f);
    }
}

TEST_F(RecorderTest, RecordsOnlyWhileArmedAndStopsAtTheEndOfTheTape)
{
    recorder.allocateTape(48000, 10'000);
    block(4096);
    EXPECT_EQ(recorder.lengthFrames(), 0) << "disarmed calls write nothing";
    recorder.requestArm(1.0f);
    block(4096);
    block(4096);
    block(4096); // only 1808 frames fit
    EXPECT_EQ(recorder.headFrames(), 10'000);
    EXPECT_EQ(recorder.lengthFrames(), 10'000);
    EXPECT_EQ(tapeAt(9'999, 0), 0.25f);
    EXPECT_EQ(tapeAt(9'999, 1), -0.5f);
    block(4096);
    EXPECT_EQ(recorder.headFrames(), 10'000);
    EXPECT_EQ(tapeAt(9'999, 0), 0.25f) << "a full tape never wraps or sums again";
    // Reaching the end does not disarm; the recorder stays armed and drops further audio.
    EXPECT_TRUE(recorder.isArmed());
    const auto takes = recorder.takeSnapshots();
    ASSERT_EQ(takes.size(), 1u);
    EXPECT_EQ(takes[0].endFrames, 10'000);
    // A partly filled last bucket counts too: 10,000 frames give three levels, while 8192 give
    // exactly two in the tests below.
    EXPECT_EQ(takes[0].levels.size(), 3u);
}

TEST_F(RecorderTest, TheThirteenthTakeRecordsAudioButNoTake)
{
    // The disarmed block writes nothing but gives record() a call between two armings. Only the
    // armed blocks advance the head, so take n covers frames n * 100 to n * 100 + 100.
    for (int take = 0; take < 13; ++take) {
        recorder.requestArm(1.0f);
        block(100);
        recorder.requestArm(0.0f);
        block(100);
    }
    EXPECT_EQ(recorder.takeCount(), 12);
    EXPECT_EQ(recorder.lengthFrames(), 1300) << "the thirteenth arming still lands on the tape";
    // Frame 1250 lies in the thirteenth stretch, 1200 to 1300, which has audio but no take entry.
    EXPECT_EQ(tapeAt(1250, 0), 0.25f);
    const auto takes = recorder.takeSnapshots();
    ASSERT_EQ(takes.size(), 12u);
    EXPECT_EQ(takes.back().index, 11);
    EXPECT_EQ(takes.back().endFrames, 1200);
}

TEST_F(RecorderTest, SeekWhileArmedSplitsTheTake)
{
    recorder.requestArm(1.0f);
    block(100);
    // The seek takes effect in the next block: the first take closes at 100 and a second opens at
    // 5000 without a new arming.
    recorder.seek(5000);
    block(100);
    const auto takes = recorder.takeSnapshots();
    ASSERT_EQ(takes.size(), 2u);
    EXPECT_EQ(takes[0].startFrames, 0);
    EXPECT_EQ(takes[0].endFrames, 100);
    EXPECT_EQ(takes[1].startFrames, 5000);
    EXPECT_EQ(takes[1].endFrames, 5100);
    EXPECT_EQ(tapeAt(2500, 0), 0.0f) << "silence between the old length and the new take";
    // The length is the furthest frame written, not the 200 frames recorded.
    EXPECT_EQ(recorder.lengthFrames(), 5100);

    recorder.seek(1'000'000); // beyond the tape: the head goes to its last frame
    // The head is put at 99,999 rather than 100,000, so exactly one more frame fits.
    block(1);
    EXPECT_EQ(recorder.headFrames(), 100'000);
    EXPECT_EQ(tapeAt(99'999, 1), -0.5f);
}

TEST_F(RecorderTest, OverdubSumsAndLeavesEarlierLevelsAlone)
{
    recorder.requestArm(1.0f);
    block(8192, 0.25f, 0.25f);
    recorder.seek(0);
    block(4096, 0.5f, -0.25f);
    // 0.25 + 0.5 on the left and 0.25 - 0.25 on the right. These values are exact in binary, so
    // plain equality works.
    EXPECT_EQ(tapeAt(10, 0), 0.75f);
    EXPECT_EQ(tapeAt(10, 1), 0.0f);
    EXPECT_EQ(tapeAt(5000, 0), 0.25f);
    const auto takes = recorder.takeSnapshots();
    ASSERT_EQ(takes.size(), 2u);
    // Both buckets of the first take peaked at 0.25 and scale to 1. Levels read back from the
    // summed tape would have made the second bucket 0.25 / 0.75.
    EXPECT_EQ(takes[0].levels, (std::vector<float>{1.0f, 1.0f}));
    EXPECT_EQ(takes[1].levels, (std::vector<float>{1.0f}));
}

TEST_F(RecorderTest, SnapshotsNormaliseOnlyAboveTheThreshold)
{
    struct Case {
        float loudest;
        float quiet;
        float expectedLoudest;
        float expectedQuiet;
    };
    // Peaks of 0.5 and 2.0 are divided out, so 0.25 / 0.5 and 1.0 / 2.0 both give 0.5. At 0.1 and
    // 0 the levels stay as they are, which also avoids a division by zero.
    for (const Case& c : {Case{0.5f, 0.25f, 1.0f, 0.5f}, Case{0.1f, 0.05f, 0.1f, 0.05f}, Case{0.0f, 0.0f, 0.0f, 0.0f},
                          Case{2.0f, 1.0f, 1.0f, 0.5f}}) {
        CaptureRecorder r;
        r.allocateTape(48000, 20'000);
        r.requestArm(1.0f);
        std::vector<float> left(8192, c.quiet), right(8192, 0.0f);
        // Frame 5000 falls in the second of the two buckets, so levels[0] sees only the quiet
        // value.
        left[5000] = c.loudest;
        const float* buffers[2] = {left.data(), right.data()};
        r.record(buffers, 2, 8192);
        const auto takes = r.takeSnapshots();
        ASSERT_EQ(takes.size(), 1u);
        ASSERT_EQ(takes[0].levels.size(), 2u);
        EXPECT_FLOAT_EQ(takes[0].levels[0], c.expectedQuiet) << c.loudest;
        EXPECT_FLOAT_EQ(takes[0].levels[1], c.expectedLoudest) << c.loudest;
    }
}

TEST(RecorderLevels, LongTakesKeepAtMost1024Levels)
{
    CaptureRecorder recorder;
    // 10,000 frames more than the buckets of one take cover: the surplus must reach the tape
    // without adding a level.
    const int64_t frames = CaptureRecorder::kBucketFrames * CaptureRecorder::kBucketsPerTake + 10'000;
    recorder.allocateTape(48000, frames);
    recorder.requestArm(1.0f);
    std::vector<float> left(65536, 0.5f);
    const float* buffers[1] = {left.data()};
    // The last call passes only the remainder, which makes the recorded total exactly `frames`.
    for (int64_t done = 0; done < frames; done += 65536)
        recorder.record(buffers, 1, std::min<int64_t>(65536, frames - done));
    EXPECT_EQ(recorder.lengthFrames(), frames);
    const auto takes = recorder.takeSnapshots();
    ASSERT_EQ(takes.size(), 1u);
    EXPECT_EQ(takes[0].levels.size(), 1024u);
    EXPECT_EQ(recorder.tape()[(frames - 1) * 2 + 1], 0.5f) << "one buffer records onto both tape channels";
}

TEST_F(RecorderTest, MissingRightBufferWritesNothingSoTheLeftIsNeverSummedTwice)
{
    recorder.requestArm(1.0f);
    std::vector<float> left(64, 0.25f);
    const float* broken[2] = {left.data(), nullptr};
    recorder.record(broken, 2, 64);
    EXPECT_EQ(recorder.headFrames(), 0);
    EXPECT_EQ(tapeAt(0, 0), 0.0f);
    block(64);
    // 0.25 and not 0.5: the broken call left nothing to sum onto and did not move the head.
    EXPECT_EQ(tapeAt(0, 0), 0.25f);
    EXPECT_EQ(recorder.headFrames(), 64);
}

TEST_F(RecorderTest, PeakDecaysPerCallAndIgnoresNaN)
{
    // The recorder is not armed here, so the meter works without recording. It takes the larger
    // magnitude of the two channels, hence 0.9 from -0.9.
    block(16, 0.8f, -0.9f);
    EXPECT_FLOAT_EQ(recorder.peakLevel(), 0.9f);
    block(16, 0.1f, 0.1f);
    // The old peak falls to 0.765, still above the new 0.1. The factor applies once per call,
    // whatever the number of frames.
    EXPECT_FLOAT_EQ(recorder.peakLevel(), 0.9f * 0.85f);
    block(16, std::numeric_limits<float>::quiet_NaN(), 0.0f);
    EXPECT_FLOAT_EQ(recorder.peakLevel(), 0.9f * 0.85f * 0.85f);
}

TEST_F(RecorderTest, ClearIsRefusedWhileArmedAndResetsOnTheRenderThread)
{
    recorder.requestArm(1.0f);
    block(500);
    recorder.requestClear();
    EXPECT_FALSE(recorder.isClearing());
    EXPECT_TRUE(writer.jobs.empty());

    recorder.requestArm(0.0f);
    recorder.requestClear();
    EXPECT_TRUE(recorder.isClearing());
    recorder.requestArm(1.0f);
    EXPECT_FALSE(recorder.isArmed()) << "arming is refused while a clear runs";
    // The clear has two stages: the writer job wipes the tape and ends isClearing(), then
    // pendingClear() holds until the next record() call, which needs no arming.
    writer.drain(recorder);
    EXPECT_FALSE(recorder.isClearing());
    EXPECT_TRUE(recorder.pendingClear());
    EXPECT_TRUE(recorder.takeSnapshots().empty());
    EXPECT_EQ(tapeAt(100, 0), 0.0f);
    recorder.requestSend();
    EXPECT_FALSE(recorder.isSending()) << "a send waits until the render thread applied the clear";
    block(16);
    EXPECT_FALSE(recorder.pendingClear());
    EXPECT_EQ(recorder.lengthFrames(), 0);
    EXPECT_EQ(recorder.takeCount(), 0);
    recorder.requestSend();
    EXPECT_FALSE(recorder.isSending()) << "nothing to send on an empty tape";
}

TEST(RecorderArmRule, HalfOrMoreArms)
{
    struct Case {
        float value;
        bool armed;
    };
    for (const Case& c : {Case{0.5f, true}, Case{0.49f, false}, Case{1.0f, true}, Case{0.0f, false}, Case{7.0f, true},
                          Case{std::numeric_limits<float>::quiet_NaN(), false}}) {
        CaptureRecorder recorder;
        // Arming first makes the false cases prove a real disarm instead of a recorder that was
        // never armed.
        recorder.requestArm(1.0f);
        recorder.requestArm(c.value);
        EXPECT_EQ(recorder.isArmed(), c.armed) << c.value;
        EXPECT_EQ(recorder.armedRT(), c.armed) << c.value;
    }
}

TEST(RecorderTransitions, ArmAndSendInOneCycleNeverBothHold)
{
    // A "record" change and a panel send reaching one render cycle: whichever the render thread
    // applies first wins, and the tape never changes under a running export.
    for (const bool armFirst : {true, false}) {
        QueuedWriter writer;
        CaptureRecorder recorder;
        recorder.setWriter(&writer);
        recorder.allocateTape(48000, 1000);
        recorder.requestArm(1.0f);
        // Ten recorded frames rule out the empty tape as the reason for a refused send.
        std::vector<float> audio(10, 0.5f);
        const float* buffers[1] = {audio.data()};
        recorder.record(buffers, 1, 10);
        recorder.requestArm(0.0f);

        // send() only leaves a request, and applyRequests() decides on it. Armed by then, the
        // recorder drops the send and posts no job; otherwise the send starts, one job is posted
        // and the later arming is refused.
        recorder.send();
        if (armFirst)
            recorder.requestArm(1.0f);
        recorder.applyRequests();
        if (!armFirst)
            recorder.requestArm(1.0f);
        EXPECT_NE(recorder.isArmed(), recorder.isSending()) << armFirst;
        EXPECT_EQ(recorder.isArmed(), armFirst);
        EXPECT_EQ(writer.jobs.size(), armFirst ? 0u : 1u);
    }
}

TEST_F(RecorderTest, SendRefusalsAndAFailedPost)
{
    recorder.requestSend();
    EXPECT_FALSE(recorder.isSending()) << "empty tape";
    recorder.requestArm(1.0f);
    block(100);
    recorder.requestSend();
    EXPECT_FALSE(recorder.isSending()) << "armed";
    recorder.requestArm(0.0f);
    writer.refuse = true;
    recorder.requestSend();
    EXPECT_FALSE(recorder.isSending());
    EXPECT_TRUE(recorder.sendFailed()) << "a job the writer could not take is a failed send";
    writer.refuse = false;
    // The retry needs no reset: a send that starts clears the earlier failure.
    recorder.requestSend();
    EXPECT_TRUE(recorder.isSending());
    EXPECT_FALSE(recorder.sendFailed());
    recorder.requestSend();
    ASSERT_EQ(writer.jobs.size(), 1u) << "a second send while one runs is refused";
    EXPECT_EQ(writer.jobs[0].lengthFrames, 100);
    // The job was never drained, so the send still runs and blocks arming.
    recorder.requestArm(1.0f);
    EXPECT_FALSE(recorder.isArmed());
}

TEST_F(RecorderTest, PreparingAgainKeepsTheTapeAndStartsANewTake)
{
    recorder.requestArm(1.0f);
    block(100);
    recorder.endRendering();
    recorder.seek(10);
    // Same rate and capacity as in SetUp(), so the recorded audio stays.
    recorder.allocateTape(48000, 100'000);
    recorder.beginRendering();
    EXPECT_EQ(recorder.pendingSeekFrames(), -1) << "a waiting seek is dropped";
    block(100);
    // The head went on from 100. Had the seek to 10 survived, the length would be 110.
    EXPECT_EQ(recorder.lengthFrames(), 200);
    EXPECT_EQ(recorder.takeSnapshots().size(), 2u);
    recorder.allocateTape(44100, 50'000);
    EXPECT_EQ(recorder.lengthFrames(), 0) << "a new capacity is an empty tape";
    EXPECT_EQ(recorder.takeCount(), 0);
}

} // namespace
} // namespace sorv::capture
