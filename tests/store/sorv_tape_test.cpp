#include "store/model/sorv_tape.h"
#include "store/model/overview_envelope.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace sorv {
namespace {

QByteArray floats(std::initializer_list<float> values)
{
    QByteArray bytes;
    for (float v : values)
        bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
    return bytes;
}

void fillRamp(SorvTape& tape, std::int64_t frames)
{
    for (std::int64_t f = 0; f < frames; ++f) {
        tape.buffer()[2 * f] = static_cast<float>(f);
        tape.buffer()[2 * f + 1] = -static_cast<float>(f);
    }
    tape.setWriteEnd(frames);
}

TEST(SorvTape, CapacityOfBothConstructors)
{
    EXPECT_EQ(SorvTape(48000.0, 0.0).capacity(), 1);
    EXPECT_EQ(SorvTape(48000.0, -3.0).capacity(), 1);
    EXPECT_EQ(SorvTape(48000.0, 300.0).capacity(), 14'400'000);
    EXPECT_EQ(SorvTape(44100.7, 1.0).capacity(), 44100);
    EXPECT_EQ(SorvTape(10, 44100.0, 0.0).capacity(), 10);
    EXPECT_EQ(SorvTape(10, 44100.0, 120.0).capacity(), 5'292'010);
    EXPECT_EQ(SorvTape(0, 44100.0, 0.0).capacity(), 1);
    EXPECT_EQ(SorvTape(5, 44100.0, -1.0).capacity(), 1);

    SorvTape tape(48000.0, 1.0);
    EXPECT_EQ(tape.channels, 2);
    EXPECT_EQ(tape.sampleRate(), 48000.0);
    EXPECT_EQ(tape.writeEnd(), 0);
    EXPECT_FALSE(tape.didClampAtCapacity());
    for (std::int64_t i = 0; i < tape.capacity() * 2; ++i)
        ASSERT_EQ(tape.buffer()[i], 0.0f);
}

TEST(SorvTape, AbsurdSizesFailInAnOrderlyWay)
{
    EXPECT_THROW(SorvTape(48000.0, 1e12), TapeAllocationError);
    EXPECT_THROW(SorvTape(std::int64_t{1} << 40, 48000.0, 0.0), TapeAllocationError);
    EXPECT_THROW(SorvTape(10, 48000.0, 1e300), TapeAllocationError);
    auto made = SorvTape::make(48000.0, std::numeric_limits<double>::infinity());
    EXPECT_FALSE(made.ok());
    EXPECT_TRUE(SorvTape::make(100, 48000.0, 1.0).ok());
}

TEST(SorvTape, GrowthKeepsTheRecordedFramesAndHeadroom)
{
    struct Case {
        std::int64_t capacity, needed, grown;
    };
    for (Case c : {Case{1000, 1500, 2400}, Case{1000, 5000, 6000}, Case{1000, 800, 1200}}) {
        SorvTape tape(c.capacity, 48000.0, 0.0);
        fillRamp(tape, 600);
        tape.buffer()[2 * 700] = 9.0f; // past writeEnd: not carried over
        ASSERT_TRUE(tape.reserve(c.needed).ok());
        EXPECT_EQ(tape.capacity(), c.grown);
        EXPECT_EQ(tape.writeEnd(), 600);
        EXPECT_EQ(tape.buffer()[2 * 599], 599.0f);
        EXPECT_EQ(tape.buffer()[2 * 599 + 1], -599.0f);
        EXPECT_EQ(tape.buffer()[2 * 700], 0.0f);
        EXPECT_EQ(tape.buffer()[2 * c.grown - 1], 0.0f);
    }
    SorvTape tape(1000, 48000.0, 0.0);
    EXPECT_FALSE(tape.reserve(SorvTape::kMaxCapacityFrames).ok());
    EXPECT_EQ(tape.capacity(), 1000);
}

TEST(SorvTape, LoadStereoAndLegacyMono)
{
    test::TempDir dir;
    const QString path = dir.file("tape.f32");
    // 17 bytes: four floats and one stray byte.
    ASSERT_TRUE(test::writeFile(path, floats({0.5f, -0.25f, 1.0f, 2.0f}) + QByteArray(1, 'x')));

    SorvTape stereo(100, 48000.0, 0.0);
    ASSERT_TRUE(stereo.load(path, false).ok());
    EXPECT_EQ(stereo.writeEnd(), 2);
    EXPECT_EQ(stereo.capacity(), 100);
    const float expectStereo[] = {0.5f, -0.25f, 1.0f, 2.0f};
    EXPECT_EQ(std::memcmp(stereo.buffer(), expectStereo, sizeof expectStereo), 0);

    SorvTape mono(100, 48000.0, 0.0);
    ASSERT_TRUE(mono.load(path, true).ok());
    EXPECT_EQ(mono.writeEnd(), 4);
    const float expectMono[] = {0.5f, 0.5f, -0.25f, -0.25f, 1.0f, 1.0f, 2.0f, 2.0f};
    EXPECT_EQ(std::memcmp(mono.buffer(), expectMono, sizeof expectMono), 0);
}

TEST(SorvTape, LoadsALongFileWholeInEitherForm)
{
    // More frames than one piece of the legacy form's read, and a stray byte: every frame lands
    // where it belongs, in a tape grown to hold them.
    test::TempDir dir;
    const QString path = dir.file("tape.f32");
    constexpr int kFrames = 40001;
    std::vector<float> ramp(kFrames);
    for (int f = 0; f < kFrames; ++f)
        ramp[std::size_t(f)] = float(f);
    ASSERT_TRUE(test::writeFile(path, QByteArray(reinterpret_cast<const char*>(ramp.data()), kFrames * 4) + "x"));

    SorvTape mono(100, 48000.0, 0.0);
    ASSERT_TRUE(mono.load(path, true).ok());
    ASSERT_EQ(mono.writeEnd(), kFrames);
    EXPECT_GE(mono.capacity(), kFrames);
    for (int f = 0; f < kFrames; f += 997)
        EXPECT_TRUE(mono.buffer()[2 * f] == float(f) && mono.buffer()[2 * f + 1] == float(f)) << f;
    EXPECT_EQ(mono.buffer()[2 * (kFrames - 1) + 1], float(kFrames - 1));

    SorvTape stereo(100, 48000.0, 0.0);
    ASSERT_TRUE(stereo.load(path, false).ok());
    ASSERT_EQ(stereo.writeEnd(), kFrames / 2);
    EXPECT_EQ(std::memcmp(stereo.buffer(), ramp.data(), std::size_t(kFrames / 2) * 8), 0);
}

TEST(SorvTape, LoadShortMissingAndLargerFiles)
{
    test::TempDir dir;
    SorvTape tape(1000, 48000.0, 0.0);
    fillRamp(tape, 500);

    EXPECT_FALSE(tape.load(dir.file("missing.f32"), false).ok());
    EXPECT_EQ(tape.writeEnd(), 500);

    ASSERT_TRUE(test::writeFile(dir.file("short.f32"), "abc"));
    ASSERT_TRUE(tape.load(dir.file("short.f32"), false).ok());
    EXPECT_EQ(tape.writeEnd(), 0);
    EXPECT_EQ(tape.buffer()[2 * 499], 499.0f); // old samples stay, no longer recorded

    // 3000 frames into a 1000-frame tape: grows to 1.2 × max(2000, 3000); the old frames below
    // writeEnd are carried over before the copy replaces them, the rest stays zero.
    fillRamp(tape, 500);
    QByteArray big;
    for (int f = 0; f < 3000; ++f)
        big += floats({1.0f, static_cast<float>(f)});
    ASSERT_TRUE(test::writeFile(dir.file("big.f32"), big));
    ASSERT_TRUE(tape.load(dir.file("big.f32"), false).ok());
    EXPECT_EQ(tape.capacity(), 3600);
    EXPECT_EQ(tape.writeEnd(), 3000);
    EXPECT_EQ(tape.buffer()[2 * 2999 + 1], 2999.0f);
    EXPECT_EQ(tape.buffer()[2 * 3000], 0.0f);
}

TEST(SorvTape, AbsurdFileIsRefusedBeforeAnyAllocation)
{
    test::TempDir dir;
    const QString path = dir.file("tape.f32");
    // Sparse: 16 GiB of apparent size, no disk used. As a tape it would be 2^31 frames.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, std::int64_t{16} << 30), 0);
    ::close(fd);
    SorvTape tape(1000, 48000.0, 0.0);
    fillRamp(tape, 10);
    FileStatus s = tape.load(path, false);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().code, EFBIG);
    EXPECT_EQ(tape.capacity(), 1000);
    EXPECT_EQ(tape.writeEnd(), 10);
}

// Whether the page holding frame f of the tape is in memory (a lazily zero-filled page is not
// until something writes it).
bool frameMapped(const SorvTape& tape, std::int64_t f)
{
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto at = reinterpret_cast<std::uintptr_t>(tape.buffer() + 2 * f) & ~(page - 1);
    unsigned char resident = 0;
    return mincore(reinterpret_cast<void*>(at), 1, &resident) == 0 && (resident & 1) != 0;
}

TEST(SorvTape, MapAheadMapsTheRangeOnlyAndKeepsTheSamples)
{
    // A tape's buffer is fresh memory of its own from the kernel, which may map it 2 MiB at a time
    // (huge pages): the frames told apart here lie more than 4 MiB (11 s of stereo floats) apart.
    SorvTape tape(48000.0, 120.0);
    const std::int64_t second = 48000;
    const float sample[2] = {0.25f, -0.5f};
    tape.replaceFrames(60 * second, sample, 1);
    for (const std::int64_t f : {0 * second, 15 * second, 30 * second, 45 * second, 90 * second})
        ASSERT_FALSE(frameMapped(tape, f)) << f;

    tape.mapAhead(30 * second, 2 * second);
    if (!frameMapped(tape, 30 * second))
        GTEST_SKIP() << "this kernel cannot populate memory ahead";
    for (const std::int64_t f : {30 * second, 31 * second, 32 * second - 1})
        EXPECT_TRUE(frameMapped(tape, f)) << f;
    for (const std::int64_t f : {15 * second, 45 * second})
        EXPECT_FALSE(frameMapped(tape, f)) << f;
    EXPECT_EQ(tape.buffer()[2 * 60 * second], 0.25f);
    EXPECT_EQ(tape.buffer()[2 * 60 * second + 1], -0.5f);
    EXPECT_EQ(tape.buffer()[2 * 31 * second], 0.0f);

    // Ranges past either end are clamped to the tape.
    tape.mapAhead(tape.capacity() - 10, 100 * second);
    EXPECT_TRUE(frameMapped(tape, tape.capacity() - 1));
    tape.mapAhead(-5 * second, 6 * second);
    EXPECT_TRUE(frameMapped(tape, 0));
    EXPECT_FALSE(frameMapped(tape, 90 * second));
}

TEST(SorvTape, TouchAheadReadsTheRangeOnlyWithinTheTapeAndKeepsTheSamples)
{
    SorvTape tape(48000.0, 120.0);
    const std::int64_t second = 48000;
    const float sample[2] = {0.25f, -0.5f};
    tape.replaceFrames(20 * second, sample, 1);
    tape.touchAhead(20 * second, 2 * second);
    for (const std::int64_t f : {20 * second, 21 * second, 22 * second - 1})
        EXPECT_TRUE(frameMapped(tape, f)) << f;
    EXPECT_FALSE(frameMapped(tape, 30 * second));
    EXPECT_EQ(tape.buffer()[2 * 20 * second], 0.25f);
    EXPECT_EQ(tape.buffer()[2 * 20 * second + 1], -0.5f);

    // Ranges past either end are clamped to the tape; an empty one reads nothing.
    tape.touchAhead(tape.capacity() - 10, 100 * second);
    EXPECT_TRUE(frameMapped(tape, tape.capacity() - 1));
    tape.touchAhead(-5 * second, 6 * second);
    EXPECT_TRUE(frameMapped(tape, 0));
    tape.touchAhead(60 * second, 0);
    tape.touchAhead(tape.capacity(), second);
    EXPECT_FALSE(frameMapped(tape, 60 * second));
}

TEST(SorvTape, ReplaceFramesStopsAtCapacity)
{
    SorvTape tape(10, 48000.0, 0.0);
    std::vector<float> chunk(2 * 6, 0.5f);
    EXPECT_EQ(tape.replaceFrames(2, chunk.data(), 6), 6);
    EXPECT_EQ(tape.writeEnd(), 8);
    EXPECT_FALSE(tape.didClampAtCapacity());
    EXPECT_EQ(tape.replaceFrames(0, chunk.data(), 1), 1);
    EXPECT_EQ(tape.writeEnd(), 8); // only ever raised
    EXPECT_EQ(tape.replaceFrames(10, chunk.data(), 6), 0);
    EXPECT_FALSE(tape.didClampAtCapacity()); // a chunk wholly beyond capacity leaves the flag alone
    EXPECT_EQ(tape.replaceFrames(7, chunk.data(), 6), 3);
    EXPECT_TRUE(tape.didClampAtCapacity());
    EXPECT_EQ(tape.writeEnd(), 10);
}

TEST(SorvTape, OverviewStrokeCounts)
{
    struct Case {
        std::int64_t frames, count, strokes;
    };
    for (Case c : {Case{50, 96, 50}, Case{1000, 96, 100}, Case{480050, 96, 97}, Case{96, 96, 96}, Case{1000, 0, 0},
                   Case{0, 96, 0}, Case{1000, -1, 0}}) {
        SorvTape tape(c.frames, 48000.0, 0.0);
        tape.setWriteEnd(c.frames);
        EXPECT_EQ(static_cast<std::int64_t>(tape.overviewStrokes(c.count).size()), c.strokes) << c.frames;
    }
}

TEST(SorvTape, OverviewStrokeLevels)
{
    SorvTape silent(100, 48000.0, 0.0);
    silent.setWriteEnd(100);
    for (const auto& s : silent.overviewStrokes(10))
        EXPECT_EQ(s.amplitude, 0.0f);

    // 480,050 frames in buckets of 5,000: the last stroke covers the 50 frames left over, and
    // its mean uses its own frame count.
    SorvTape tape(480050, 48000.0, 0.0);
    tape.setWriteEnd(480050);
    for (std::int64_t f = 0; f < 5000; ++f)
        tape.buffer()[2 * f + 1] = -0.5f; // bucket 0: loudest channel is the right one
    tape.buffer()[2 * 5000] = 1.0f; // bucket 1: one loud frame in 5,000
    for (std::int64_t f = 480000; f < 480050; ++f)
        tape.buffer()[2 * f] = 0.25f; // the short last bucket
    const auto strokes = tape.overviewStrokes(96);
    ASSERT_EQ(strokes.size(), 97u);
    EXPECT_EQ(strokes[0].amplitude, 1.0f);
    EXPECT_FLOAT_EQ(strokes[1].amplitude, (1.0f / 5000.0f) / 0.5f);
    EXPECT_EQ(strokes[2].amplitude, 0.0f);
    EXPECT_EQ(strokes[96].amplitude, 0.5f);
}

// The envelope an opening tape builds from its arriving pieces is the one a pass over the whole
// tape gives, bit for bit, wherever the pieces cut the buckets; frames past the tape's end count
// for nothing.
TEST(SorvTape, OverviewFromPiecesOfAnyLengthIsTheOneOfTheWholeTape)
{
    const std::int64_t frames = 480050;
    SorvTape tape(frames, 48000.0, 0.0);
    for (std::int64_t i = 0; i < 2 * frames; ++i)
        tape.buffer()[i] = std::sin(static_cast<float>(i) * 0.0013f) * static_cast<float>(i % 7) * 0.1f;
    tape.setWriteEnd(frames);
    const auto whole = tape.overviewStrokes(96);
    for (const std::int64_t piece : {std::int64_t{1}, std::int64_t{4999}, std::int64_t{5000}, std::int64_t{65536},
                                     frames, frames + 10}) {
        OverviewEnvelope envelope(frames - 10, 96);
        OverviewEnvelope exact(frames, 96);
        for (std::int64_t at = 0; at < frames; at += piece) {
            exact.add(tape.buffer() + 2 * at, std::min(piece, frames - at));
            envelope.add(tape.buffer() + 2 * at, std::min(piece, frames - at));
        }
        const auto strokes = exact.strokes();
        ASSERT_EQ(strokes.size(), whole.size()) << piece;
        for (std::size_t i = 0; i < whole.size(); ++i)
            ASSERT_EQ(strokes[i].amplitude, whole[i].amplitude) << "piece " << piece << ", stroke " << i;
        EXPECT_EQ(envelope.framesAdded(), frames - 10);
    }
}

} // namespace
} // namespace sorv
