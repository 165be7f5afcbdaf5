/*
 * Exercises saving a tape of interleaved stereo floats as raw data, rendering it as 16-bit WAV,
 * and reading a raw file back in pieces. The usual path is to fill a SorvTape buffer, set its
 * write end, write through TapeWriter into a temporary folder, then compare bytes, progress totals
 * and the folder's listing. Failure tests swap the process-wide file write function for one that
 * fails or disturbs the tape on disk. Those functions take their instructions from globals, so a
 * test sets the globals before installing the function and restores the default before its first
 * assertion on the result.
 */
#include "store/model/sorv_tape.h"
#include "store/model/tape_reader.h"
#include "store/model/tape_writer.h"

#include "platform/files/atomic_file.h"
#include "platform/small_filesystem.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cerrno>
#include <cmath>
#include <limits>
#include <unistd.h>
#include <vector>

namespace sorv {
namespace {

// Hidden entries are included so that a leftover temporary shows up even if its name starts with a
// dot. Sorting by name lets callers compare the result with a literal list.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// The index counts samples, not frames: channels are interleaved after the 44-byte header, so
// frame f has its left sample at 2f and its right at 2f + 1. There is no bounds check, so callers
// check the file's size first.
std::int16_t sampleAt(const QByteArray& wav, std::int64_t index)
{
    return qFromLittleEndian<qint16>(wav.constData() + 44 + 2 * index);
}

std::uint32_t u32At(const QByteArray& wav, int offset)
{
    return qFromLittleEndian<quint32>(wav.constData() + offset);
}

TEST(TapeFiles, SampleConversion)
{
    const float inf = std::numeric_limits<float>::infinity();
    // Values are clamped to ±1, scaled by 32767 and cut toward zero: 0.5 gives 16383.5 and so
    // 16383, and 0.99999 gives 32766, not 32767. The scale is symmetric, so -32768 is not produced
    // even for -inf, and NaN becomes silence.
    const std::pair<float, std::int16_t> cases[] = {
        {1.0f, 32767},   {1.5f, 32767},   {inf, 32767},      {std::nanf(""), 0},  {-1.0f, -32767},
        {-3.0f, -32767}, {-inf, -32767}, {0.5f, 16383},     {-0.5f, -16383},     {0.00002f, 0},
        {0.0f, 0},       {-0.0f, 0},    {0.99999f, 32766}, {-0.99999f, -32766},
    };
    for (auto [x, expected] : cases)
        EXPECT_EQ(TapeWriter::pcm16(x), expected) << x;

    // The block conversion agrees with the single one at every position of its vector steps and
    // in its tail.
    std::vector<float> samples;
    // Three rounds of the 14 cases start at offsets 0, 14 and 28, so a special value such as NaN
    // falls in different lanes of a 4- or 8-wide step.
    for (int round = 0; round < 3; ++round)
        for (auto [x, expected] : cases)
            samples.push_back(x);
    // The 1.2 amplitude drives some samples past full scale, so clamping is exercised too. The
    // total of 2042 samples is not a multiple of 4, 8 or 16, which leaves a tail for any of those
    // widths.
    for (int i = 0; i < 2000; ++i)
        samples.push_back(std::sin(static_cast<float>(i) * 0.37f) * 1.2f);
    std::vector<std::int16_t> block(samples.size());
    TapeWriter::toPcm16(samples.data(), block.data(), samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
        ASSERT_EQ(block[i], TapeWriter::pcm16(samples[i])) << i << " " << samples[i];
}

TEST(TapeFiles, WavRenderMatchesGoldenBytesAt48000)
{
    SorvTape tape(3, 48000.0, 0.0);
    // Three interleaved frames: (0.5, -0.5), (1, -1) and (0.00002, NaN). The last one must come
    // out as two zero samples.
    const float samples[] = {0.5f, -0.5f, 1.0f, -1.0f, 0.00002f, std::nanf("")};
    std::copy(std::begin(samples), std::end(samples), tape.buffer());
    tape.setWriteEnd(3);
    test::TempDir dir;
    ASSERT_TRUE(TapeWriter(tape).writeWAV(dir.file("take.wav")).ok());
    EXPECT_EQ(test::readFile(dir.file("take.wav")), test::readFile(test::fixturePath("model/three_frames_48000.wav")));

    std::int64_t counter = 0;
    ASSERT_TRUE(TapeWriter(tape).writeWAVAtomically(dir.file("streamed.wav"), 3, counter, nullptr).ok());
    EXPECT_EQ(test::readFile(dir.file("streamed.wav")), test::readFile(dir.file("take.wav")));
    // The counter takes in the header as well as the samples: 44 + 3 frames × 4 bytes = 56.
    EXPECT_EQ(counter, 56);
}

TEST(TapeFiles, HeaderFields)
{
    // A fractional rate is cut to a whole number before use, so the byte rate is 44100 × 4 =
    // 176400 and not a rounding of 44100.7 × 4. With no frames, the size at offset 4 is the header
    // less its first 8 bytes, 36.
    auto empty = TapeWriter::wavHeader(0, 44100.7);
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(empty->size(), 44);
    EXPECT_EQ(u32At(*empty, 4), 36u);
    EXPECT_EQ(u32At(*empty, 24), 44100u);
    EXPECT_EQ(u32At(*empty, 28), 176400u);
    EXPECT_EQ(u32At(*empty, 40), 0u);
    // The limit itself is accepted and one frame more is refused, since the sizes in the header
    // are 32-bit fields.
    EXPECT_TRUE(TapeWriter::wavHeader(TapeWriter::kMaxWavFrames, 48000).ok());
    EXPECT_FALSE(TapeWriter::wavHeader(TapeWriter::kMaxWavFrames + 1, 48000).ok());
    // This rate is 2^30, so the byte rate of 2^32 would be one past what its 32-bit field holds.
    EXPECT_FALSE(TapeWriter::wavHeader(10, 1073741824.0).ok());
    EXPECT_FALSE(TapeWriter::wavHeader(10, std::nan("")).ok());

    SorvTape tape(48000.0, 1.0); // empty tape: a 44-byte file
    test::TempDir dir;
    ASSERT_TRUE(TapeWriter(tape).writeWAV(dir.file("empty.wav")).ok());
    EXPECT_EQ(test::readFile(dir.file("empty.wav")), *TapeWriter::wavHeader(0, 48000.0));
}

TEST(TapeFiles, WavRangeAndGain)
{
    SorvTape tape(30, 48000.0, 0.0);
    // The left channel is constant and shows the gain; the right channel encodes the frame number
    // and shows where the range began.
    for (int f = 0; f < 30; ++f) {
        tape.buffer()[2 * f] = 0.25f;
        tape.buffer()[2 * f + 1] = static_cast<float>(f) / 100.0f;
    }
    tape.setWriteEnd(30);
    test::TempDir dir;
    struct Case {
        std::optional<std::pair<std::int64_t, std::int64_t>> range;
        std::uint32_t frames;
        std::int64_t firstFrame;
    };
    // Ranges are half-open and clamped to the written part of the tape: 5 to 8 gives frames 5, 6
    // and 7, and -100 to 50 gives all 30. A range that starts past the end or runs backwards gives
    // a valid file with no frames, not an error.
    for (Case c : {Case{std::nullopt, 30, 0}, Case{std::pair{-100, 50}, 30, 0}, Case{std::pair{40, 10}, 0, 0},
                   Case{std::pair{5, 8}, 3, 5}, Case{std::pair{20, 10}, 0, 0}}) {
        ASSERT_TRUE(TapeWriter(tape).writeWAV(dir.file("r.wav"), c.range, 2.0f).ok());
        const QByteArray wav = test::readFile(dir.file("r.wav"));
        ASSERT_EQ(wav.size(), 44 + 4 * static_cast<int>(c.frames));
        EXPECT_EQ(u32At(wav, 40), c.frames * 4);
        if (c.frames > 0) {
            EXPECT_EQ(sampleAt(wav, 0), 16383); // 0.25 × 2
            // Sample 1 is the right channel of the first rendered frame. For the range from 5 it
            // is 0.05 × 2 = 0.1, which converts to 3276.
            EXPECT_EQ(sampleAt(wav, 1), TapeWriter::pcm16(static_cast<float>(c.firstFrame) / 100.0f * 2.0f));
        }
    }
}

TEST(TapeFiles, RawWriteStreamsChunksWithProgress)
{
    SorvTape tape(300000, 48000.0, 0.0);
    // The pattern's period of 977 floats does not divide the chunk length, so a chunk taken from
    // the wrong offset would change the bytes.
    for (std::int64_t i = 0; i < 600000; ++i)
        tape.buffer()[i] = static_cast<float>(i % 977) / 977.0f;
    tape.setWriteEnd(300000);
    test::TempDir dir;
    std::int64_t counter = 10; // a running total from earlier writes
    std::vector<std::int64_t> calls;
    ASSERT_TRUE(TapeWriter(tape)
                    .writeRawAtomically(dir.file("tape.f32"), 300000, counter,
                                        [&](std::int64_t total) { calls.push_back(total); })
                    .ok());
    // Progress reports the running total, including the 10 already there, after each chunk. The
    // tape is 300000 × 8 = 2400000 bytes: one full chunk of 2097152 and a rest of 302848.
    EXPECT_EQ(calls, (std::vector<std::int64_t>{10 + 2097152, 10 + 2097152 + 302848}));
    EXPECT_EQ(counter, 10 + 2400000);
    const QByteArray file = test::readFile(dir.file("tape.f32"));
    ASSERT_EQ(file.size(), 2400000);
    EXPECT_EQ(std::memcmp(file.constData(), tape.buffer(), 2400000), 0);

    // The file form is the in-memory form: loading it back gives the same samples.
    SorvTape back(1, 48000.0, 0.0);
    ASSERT_TRUE(back.load(dir.file("tape.f32"), false).ok());
    EXPECT_EQ(back.writeEnd(), 300000);
    EXPECT_EQ(std::memcmp(back.buffer(), tape.buffer(), 2400000), 0);

    counter = 0;
    calls.clear();
    ASSERT_TRUE(TapeWriter(tape)
                    .writeRawAtomically(dir.file("empty.f32"), 0, counter, [&](std::int64_t t) { calls.push_back(t); })
                    .ok());
    EXPECT_EQ(test::readFile(dir.file("empty.f32")).size(), 0);
    // With zero frames there is no chunk to report, yet the empty file is still put in place.
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(entries(dir.path()), (QStringList{"empty.f32", "tape.f32"}));
}

TEST(TapeFiles, WavWriteStreamsChunksWithProgress)
{
    // One frame more than a chunk forces a second step that holds a single frame of 4 bytes.
    const std::int64_t frames = TapeWriter::kWavChunkFrames + 1;
    SorvTape tape(frames, 48000.0, 0.0);
    for (std::int64_t i = 0; i < 2 * frames; ++i)
        tape.buffer()[i] = std::sin(static_cast<float>(i) * 0.01f) * 1.2f;
    tape.setWriteEnd(frames);
    test::TempDir dir;
    std::int64_t counter = 0;
    std::vector<std::int64_t> calls;
    ASSERT_TRUE(
        TapeWriter(tape)
            .writeWAVAtomically(dir.file("s.wav"), frames, counter, [&](std::int64_t total) { calls.push_back(total); })
            .ok());
    // A step every 65,536 frames (262,144 bytes), the header counted with the first.
    EXPECT_EQ(frames, 65537);
    EXPECT_EQ(calls, (std::vector<std::int64_t>{262188, 262192}));
    EXPECT_EQ(counter, 262192);
    // Streamed and one-shot renders agree byte for byte.
    ASSERT_TRUE(TapeWriter(tape).writeWAV(dir.file("w.wav")).ok());
    EXPECT_EQ(test::readFile(dir.file("s.wav")), test::readFile(dir.file("w.wav")));
}

std::atomic<int> g_writesLeft = 0;
// Lets g_writesLeft writes through, then fails each later one, because the count keeps falling
// below zero. With 1, the first write sees 1 and passes, and the second sees 0 and fails. errno
// must be set here, as the caller's error code is taken from it.
ssize_t failAfterWrites(int fd, const void* data, std::size_t size)
{
    if (g_writesLeft-- <= 0) {
        errno = EIO;
        return -1;
    }
    return ::write(fd, data, size);
}

TEST(TapeFiles, TapeAndRenderTogetherMatchEachWrittenAlone)
{
    // Two full raw chunks and a tail of 7 frames, so the combined write has to handle a short last
    // piece as well.
    const std::int64_t frames = TapeWriter::kRawChunkFrames * 2 + 7;
    SorvTape tape(frames, 44100.0, 0.0);
    for (std::int64_t i = 0; i < 2 * frames; ++i)
        tape.buffer()[i] = std::sin(static_cast<float>(i) * 0.003f);
    tape.setWriteEnd(frames);
    test::TempDir dir;
    // Both writes add to the same counter, so it ends as the size of the two files together: 8
    // bytes a frame for the tape, 4 for the render, and the 44-byte header.
    std::int64_t alone = 0;
    ASSERT_TRUE(TapeWriter(tape).writeRawAtomically(dir.file("alone.f32"), frames, alone, nullptr).ok());
    ASSERT_TRUE(TapeWriter(tape).writeWAVAtomically(dir.file("alone.wav"), frames, alone, nullptr).ok());

    std::int64_t together = 0;
    std::vector<std::int64_t> calls;
    ASSERT_TRUE(TapeWriter(tape)
                    .writeTapeAndRender(dir.file("tape.f32"), dir.file("take.wav"), frames, together,
                                        [&](std::int64_t total) { calls.push_back(total); })
                    .ok());
    EXPECT_EQ(test::readFile(dir.file("tape.f32")), test::readFile(dir.file("alone.f32")));
    EXPECT_EQ(test::readFile(dir.file("take.wav")), test::readFile(dir.file("alone.wav")));
    EXPECT_EQ(together, alone);
    ASSERT_FALSE(calls.empty());
    // The combined write reports one total across both files, so progress must not fall back when
    // it moves between them.
    EXPECT_TRUE(std::is_sorted(calls.begin(), calls.end()));
    EXPECT_EQ(calls.back(), alone);
    EXPECT_EQ(entries(dir.path()), (QStringList{"alone.f32", "alone.wav", "take.wav", "tape.f32"}));
}

TEST(TapeFiles, FailedStreamingWriteLeavesTargetAndNoTemporary)
{
    SorvTape tape(300000, 48000.0, 0.0);
    tape.setWriteEnd(300000);
    test::TempDir dir;
    ASSERT_TRUE(test::writeFile(dir.file("tape.f32"), "old tape"));
    ASSERT_TRUE(test::writeFile(dir.file("take.wav"), "old wav"));
    enum class Write { tape, render, both };
    // The combined write is stopped at two depths, on its second write and on its fourth. Neither
    // target may change in either case, even though part of the data has been written by then.
    for (auto [write, writesLeft] :
         {std::pair{Write::tape, 1}, {Write::render, 1}, {Write::both, 1}, {Write::both, 3}}) {
        g_writesLeft = writesLeft; // the first writes (the header, a chunk) go through, the next fails
        setFileWriteFunctionForTesting(&failAfterWrites);
        std::int64_t counter = 0;
        FileStatus s = write == Write::render
            ? TapeWriter(tape).writeWAVAtomically(dir.file("take.wav"), 300000, counter, nullptr)
            : write == Write::tape
            ? TapeWriter(tape).writeRawAtomically(dir.file("tape.f32"), 300000, counter, nullptr)
            : TapeWriter(tape).writeTapeAndRender(dir.file("tape.f32"), dir.file("take.wav"), 300000, counter, nullptr);
        // Restored before the assertions, because a failing ASSERT returns from the test at once
        // and would leave the failing function installed for later tests.
        setFileWriteFunctionForTesting(nullptr);
        ASSERT_FALSE(s.ok());
        EXPECT_EQ(s.error().code, EIO);
        EXPECT_STREQ(saveFailureText(s.error()), "WRITE FAILED");
    }
    // Checked once after all four failures, since every one of them must leave both old files as
    // they were.
    EXPECT_EQ(test::readFile(dir.file("tape.f32")), "old tape");
    EXPECT_EQ(test::readFile(dir.file("take.wav")), "old wav");
    EXPECT_EQ(entries(dir.path()), (QStringList{"take.wav", "tape.f32"}));
}

// What happens to the tape while its render is written (on the render's first write).
enum class TapeChange { removed, replaced };
QString g_changedTape;
TapeChange g_change = TapeChange::removed;
// Acts on the first write only: clearing g_changedTape disarms it and also tells the test that it
// ran. The replacement is renamed over the path, so the path then names a different file while a
// reader that already opened the old one keeps its data.
ssize_t changeTapeThenWrite(int fd, const void* data, std::size_t size)
{
    if (!g_changedTape.isEmpty()) {
        if (g_change == TapeChange::removed) {
            QFile::remove(g_changedTape);
        } else {
            const QString next = g_changedTape + ".next";
            test::writeFile(next, QByteArray(64, '\0'));
            ::rename(QFile::encodeName(next).constData(), QFile::encodeName(g_changedTape).constData());
        }
        g_changedTape.clear();
    }
    return ::write(fd, data, size);
}

TEST(TapeFiles, ARenderOfATapeClearedOrReplacedMeanwhileIsNotPutInPlace)
{
    for (const TapeChange change : {TapeChange::removed, TapeChange::replaced}) {
        SCOPED_TRACE(change == TapeChange::removed ? "removed" : "replaced");
        test::TempDir dir;
        SorvTape tape(48000.0, 1.0);
        tape.setWriteEnd(tape.capacity());
        std::int64_t counter = 0;
        ASSERT_TRUE(TapeWriter(tape).writeRawAtomically(dir.file("tape.f32"), tape.writeEnd(), counter, nullptr));
        // Armed only after the tape has been saved, so that the save's own writes do not trigger
        // the change.
        g_changedTape = dir.file("tape.f32");
        g_change = change;
        setFileWriteFunctionForTesting(&changeTapeThenWrite);
        const FileStatus s = TapeWriter::renderFile(dir.file("tape.f32"), dir.file("take.wav"), 48000.0, false);
        setFileWriteFunctionForTesting(nullptr);
        // An empty path proves that the change happened during the render; without this check, a
        // render that failed before writing would pass for the wrong reason.
        ASSERT_TRUE(g_changedTape.isEmpty()) << "the render wrote nothing";
        EXPECT_FALSE(s.ok());
        EXPECT_FALSE(QFile::exists(dir.file("take.wav")));
        // The replaced tape stays under its own name, and neither case leaves a render or a
        // temporary behind.
        EXPECT_EQ(entries(dir.path()), change == TapeChange::removed ? QStringList{} : QStringList{"tape.f32"});
    }
}

// A render asked to stop (its `goOn` says no) before its first piece, part-way, or just before it
// would be flushed leaves the render that was there and no temporary; one that goes on is whole.
TEST(TapeFiles, ARenderGivenUpLeavesTheRenderThatWasThere)
{
    // The pieces are three of 65536 frames and one of 100. A whole render therefore asks five
    // times: before each piece and once more before the flush.
    constexpr std::int64_t kFrames = 3 * TapeWriter::kWavChunkFrames + 100; // four pieces, then the flush
    const struct {
        const char* when;
        int yeses; // the answers before the first no
        bool whole;
    } cases[] = {
        {"before the first piece", 0, false},
        {"part-way", 2, false},
        {"before the flush", 4, false},
        {"never", 1000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        test::TempDir dir;
        SorvTape tape(kFrames, 48000.0, 0.0);
        tape.setWriteEnd(kFrames);
        std::int64_t counter = 0;
        ASSERT_TRUE(TapeWriter(tape).writeRawAtomically(dir.file("tape.f32"), kFrames, counter, nullptr));
        ASSERT_TRUE(test::writeFile(dir.file("take.wav"), "the render before"));
        int asked = 0;
        const FileStatus s = TapeWriter::renderFile(dir.file("tape.f32"), dir.file("take.wav"), 48000.0, false, kFrames,
                                                    [&] { return asked++ < c.yeses; });
        EXPECT_EQ(s.ok(), c.whole);
        if (c.whole)
            EXPECT_EQ(QFileInfo(dir.file("take.wav")).size(), 44 + kFrames * 4);
        else
            EXPECT_EQ(test::readFile(dir.file("take.wav")), "the render before");
        EXPECT_EQ(entries(dir.path()), (QStringList{"take.wav", "tape.f32"}));
    }
}

TEST(TapeFiles, DiskFullDuringATakeSave)
{
    test::SmallFilesystem fs(256);
    // The small file system may not be available on the machine running the tests, in which case
    // the test is skipped, not failed.
    if (!fs.ok())
        GTEST_SKIP() << fs.reason().toStdString();
    SorvTape tape(48000.0, 10.0); // 3.84 MB of tape, far more than the 256 KiB file system
    tape.setWriteEnd(tape.capacity());
    const QString target = fs.path() + "/tape.f32";
    ASSERT_TRUE(test::writeFile(target, "previous take"));
    std::int64_t counter = 0;
    FileStatus s = TapeWriter(tape).writeRawAtomically(target, tape.writeEnd(), counter, nullptr);
    ASSERT_FALSE(s.ok());
    EXPECT_STREQ(saveFailureText(s.error()), "DISK FULL") << s.error().describe();
    // The render is half the tape's size, about 1.92 MB, and still cannot fit.
    s = TapeWriter(tape).writeWAVAtomically(fs.path() + "/take.wav", tape.writeEnd(), counter, nullptr);
    ASSERT_FALSE(s.ok());
    EXPECT_STREQ(saveFailureText(s.error()), "DISK FULL") << s.error().describe();
    EXPECT_EQ(test::readFile(target), "previous take");
    EXPECT_EQ(entries(fs.path()), QStringList{"tape.f32"});
}

TEST(TapeReader, PiecesOfAnyLengthPutEveryFrameWhereOneReadWouldInEitherForm)
{
    // A ramp of 40001 floats and a stray byte: 40001 one-channel frames, or 20000 stereo ones.
    test::TempDir dir;
    const QString path = dir.file("tape.f32");
    constexpr std::int64_t kFloats = 40001;
    std::vector<float> ramp(kFloats);
    for (std::int64_t i = 0; i < kFloats; ++i)
        ramp[std::size_t(i)] = float(i);
    // The file is 160005 bytes. Read as stereo, the last float and the stray byte do not make a
    // whole 8-byte frame and are dropped; read as mono, only the stray byte is.
    ASSERT_TRUE(test::writeFile(path, QByteArray(reinterpret_cast<const char*>(ramp.data()), kFloats * 4) + "x"));

    for (const bool mono : {false, true}) {
        const std::int64_t frames = mono ? kFloats : kFloats / 2;
        // Covers single frames, a length that leaves a remainder, a large piece, the exact length,
        // and a request for more than the file holds.
        for (const std::int64_t piece : {std::int64_t{1}, std::int64_t{7}, std::int64_t{16384}, frames, frames + 5}) {
            SCOPED_TRACE(testing::Message() << "mono=" << mono << " piece=" << piece);
            auto reader = TapeReader::open(path, mono);
            ASSERT_TRUE(reader.ok());
            EXPECT_EQ(reader->frames(), frames);
            // The ramp has no negative values, so a place still holding -1 was not written. The
            // buffer has room for exactly the file's frames, so an oversized request must be cut
            // to what is left.
            std::vector<float> into(std::size_t(frames * 2), -1.0f);
            int reads = 0;
            while (!reader->done()) {
                auto got = reader->readNext(into.data() + reader->framesRead() * 2, piece);
                ASSERT_TRUE(got.ok());
                // framesRead() has already moved on by this read, so subtracting *got gives the
                // position before it. For 20000 frames in pieces of 16384, the reads return 16384
                // and then 3616.
                ASSERT_EQ(*got, std::min(piece, frames - (reader->framesRead() - *got)));
                ++reads;
            }
            // Division rounded up: 20000 frames in pieces of 7 take 2858 reads, with no extra
            // empty read at the end.
            EXPECT_EQ(reads, (frames + piece - 1) / piece);
            EXPECT_EQ(reader->framesRead(), frames);
            EXPECT_EQ(*reader->readNext(into.data(), piece), 0); // nothing once done
            for (std::int64_t f = 0; f < frames; ++f) {
                // A mono frame is copied to both output channels, so both hold f. A stereo frame
                // takes two neighbouring ramp values, 2f and 2f + 1.
                const float left = mono ? float(f) : float(2 * f);
                const float right = mono ? float(f) : float(2 * f + 1);
                ASSERT_TRUE(into[std::size_t(2 * f)] == left && into[std::size_t(2 * f + 1)] == right) << f;
            }
        }
    }
}

TEST(TapeReader, AFileThatShrinksWhileReadEndsWhereItNowEnds)
{
    test::TempDir dir;
    const QString path = dir.file("tape.f32");
    ASSERT_TRUE(test::writeFile(path, QByteArray(100 * 8, '\0')));
    auto reader = TapeReader::open(path, false);
    ASSERT_TRUE(reader.ok());
    ASSERT_EQ(reader->frames(), 100);
    std::vector<float> into(200);
    ASSERT_EQ(*reader->readNext(into.data(), 30), 30);
    // Cuts the file from 100 frames to 50 after 30 have been read, while the reader still expects
    // 70 more.
    ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), 50 * 8), 0);
    // The output offset is 30 frames × 2 floats = 60. Only 20 frames remain before the new end,
    // and the short read counts as success and finishes the reader instead of giving an error.
    EXPECT_EQ(*reader->readNext(into.data() + 60, 100), 20);
    EXPECT_TRUE(reader->done());
    EXPECT_EQ(reader->framesRead(), 50);
}

} // namespace
} // namespace sorv
