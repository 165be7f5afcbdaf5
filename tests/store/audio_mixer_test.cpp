#include "store/audio_files/audio_mixer.h"

#include "store/audio_fixtures.h"
#include "store/model/sorv_tape.h"
#include "support/temp_dir.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace sorv {
namespace {

using test::TempDir;

constexpr int kWav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
constexpr int kWavFloat = SF_FORMAT_WAV | SF_FORMAT_FLOAT;

std::unique_ptr<AudioFile> openOrFail(const QString& path)
{
    auto file = AudioFile::open(path);
    EXPECT_TRUE(file) << (file ? "" : file.error().describe());
    return file ? std::move(*file) : nullptr;
}

std::vector<float> readAll(const QString& path)
{
    std::vector<float> samples;
    if (auto file = openOrFail(path)) {
        EXPECT_TRUE(AudioMixer::readMonoChunks(*file, std::nullopt, false, samples));
    }
    return samples;
}

QString constantWav(const TempDir& dir, const QString& name, int rate, long long frames, float value)
{
    const QString path = dir.file(name);
    EXPECT_TRUE(test::writeSound(path, kWavFloat, 1, rate, frames, [value](long long, int) { return value; }));
    return path;
}

// ---- Peak envelope arithmetic ----

TEST(PeakEnvelope, BucketSizeFollowsTheFileLength)
{
    const std::vector<std::pair<std::int64_t, std::int64_t>> cases = {
        {1000, 1}, {8192, 2}, {0, 1}, {-5, 1}, {4096 * 10 + 4095, 10}};
    for (const auto& [frames, bucket] : cases) {
        const PeakAccumulator acc = AudioMixer::bucketSize(frames);
        EXPECT_EQ(acc.bucket, bucket) << frames;
        EXPECT_TRUE(acc.peaks.empty());
        EXPECT_EQ(acc.count, 0);
        // The reservation stays near 4096 values however long the file claims to be.
        EXPECT_LE(acc.peaks.capacity(), 8193u) << frames;
    }
    EXPECT_LE(AudioMixer::bucketSize(std::int64_t{1} << 40).peaks.capacity(), 8193u);
}

TEST(PeakEnvelope, AccumulateKeepsTheUnfinishedBucketForFinish)
{
    PeakAccumulator acc = AudioMixer::bucketSize(3 * 4096);
    ASSERT_EQ(acc.bucket, 3);
    const std::vector<float> chunk = {1.0f, -1.0f, 1.0f, 0.5f};
    AudioMixer::accumulate(chunk, acc);
    EXPECT_EQ(acc.peaks, std::vector<float>({1.0f}));
    EXPECT_FLOAT_EQ(acc.sum, 0.5f);
    EXPECT_EQ(acc.count, 1);
    // The partial bucket's mean (0.5) is appended before resampling and normalising.
    EXPECT_EQ(AudioMixer::finishPeaks(acc, 96), std::vector<float>({1.0f, 0.5f}));
}

TEST(PeakEnvelope, AnyChunkingGivesTheSameEnvelope)
{
    // Three times the claimed length: the buckets double along the way.
    const std::int64_t claimed = 5 * 4096;
    std::vector<float> signal(static_cast<std::size_t>(3 * claimed + 7));
    for (std::size_t i = 0; i < signal.size(); ++i)
        signal[i] = std::sin(0.013f * static_cast<float>(i)) * (i % 3 == 0 ? -0.7f : 0.4f);

    PeakAccumulator one = AudioMixer::bucketSize(claimed);
    for (const float x : signal)
        AudioMixer::accumulate({&x, 1}, one);
    ASSERT_EQ(one.bucket, 10);
    ASSERT_EQ(one.peaks.size(), 6144u);

    for (const std::size_t chunk : {std::size_t{4}, std::size_t{5}, std::size_t{6}, std::size_t{997},
                                    std::size_t{65536}, signal.size()}) {
        SCOPED_TRACE(chunk);
        PeakAccumulator acc = AudioMixer::bucketSize(claimed);
        for (std::size_t at = 0; at < signal.size(); at += chunk)
            AudioMixer::accumulate(std::span(signal).subspan(at, std::min(chunk, signal.size() - at)), acc);
        EXPECT_EQ(acc.bucket, one.bucket);
        EXPECT_EQ(acc.count, one.count);
        EXPECT_EQ(acc.sum, one.sum);
        EXPECT_EQ(acc.peaks, one.peaks);
    }
}

TEST(PeakEnvelope, ResamplePeaksTable)
{
    struct Case {
        std::vector<float> in;
        std::int64_t target;
        std::vector<float> out;
    };
    const std::vector<Case> cases = {
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 3, {0.25f, 0.625f, 1.0f}},
        {{0.2f, 0.4f}, 96, {0.5f, 1.0f}},
        {{0, 0}, 2, {0, 0}},
        {{-2, 1}, 2, {1.0f, 0.5f}},
        {{}, 5, {}},
        {{1, 2}, 0, {}},
    };
    for (const Case& c : cases) {
        const std::vector<float> got = AudioMixer::resamplePeaks(c.in, c.target);
        ASSERT_EQ(got.size(), c.out.size()) << c.target;
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_FLOAT_EQ(got[i], c.out[i]) << i;
    }
}

// ---- Reading ----

// A reader that delivers `goodReads` chunks of 0.25 and then fails, to check what a failing
// read does with and without partial reads.
class FailingAudioFile : public AudioFile {
public:
    FailingAudioFile(std::int64_t frames, int goodReads) : goodReads_(goodReads)
    {
        EXPECT_TRUE(setFormat(48000.0, 2, frames, {}));
    }
    FileResult<std::int64_t> read(float* interleaved, std::int64_t frames) override
    {
        if (reads_++ >= goodReads_)
            return FileError::plain("injected read failure");
        std::fill(interleaved, interleaved + frames * 2, 0.25f);
        return frames;
    }

private:
    int goodReads_;
    int reads_ = 0;
};

TEST(AudioFileReading, ReadFailureEndsQuietlyOnlyWhenPartialReadsAreAllowed)
{
    {
        FailingAudioFile file(200000, 1);
        std::vector<float> samples;
        auto got = AudioMixer::readMonoChunks(file, std::nullopt, true, samples);
        ASSERT_TRUE(got);
        EXPECT_EQ(*got, AudioMixer::kChunkFrames);
        EXPECT_EQ(samples.size(), static_cast<std::size_t>(AudioMixer::kChunkFrames));
    }
    {
        FailingAudioFile file(200000, 1);
        PeakAccumulator acc = AudioMixer::bucketSize(200000);
        auto got = AudioMixer::readMono(file, std::nullopt, false, acc);
        ASSERT_FALSE(got);
        EXPECT_NE(got.error().describe().find("injected"), std::string::npos);
    }
    {
        // A failure before the first frame is a failure even when partial reads are allowed.
        FailingAudioFile file(200000, 0);
        std::vector<float> samples;
        EXPECT_FALSE(AudioMixer::readMonoChunks(file, std::nullopt, true, samples));
    }
}

TEST(AudioFileReading, StereoFoldsToTheMeanOfItsChannels)
{
    TempDir dir;
    const QString opposite = dir.file("opposite.wav");
    ASSERT_TRUE(
        test::writeSound(opposite, kWavFloat, 2, 48000, 1000, [](long long, int c) { return c == 0 ? 0.5f : -0.5f; }));
    const std::vector<float> folded = readAll(opposite);
    ASSERT_EQ(folded.size(), 1000u);
    EXPECT_EQ(test::peak(folded), 0.0f);

    const QString three = dir.file("three.wav");
    ASSERT_TRUE(test::writeSound(three, kWavFloat, 3, 48000, 10,
                                 [](long long, int c) { return 0.3f * static_cast<float>(c); }));
    for (const float x : readAll(three))
        EXPECT_NEAR(x, 0.3f, 1e-6f);
}

TEST(AudioFileReading, FrameLimitAndHasMoreFrames)
{
    TempDir dir;
    const QString path = constantWav(dir, "thousand.wav", 48000, 1000, 0.5f);
    auto file = openOrFail(path);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->length(), 1000);
    std::vector<float> samples;
    ASSERT_EQ(*AudioMixer::readMonoChunks(*file, 600, false, samples), 600);
    EXPECT_TRUE(AudioMixer::hasMoreFrames(*file));
    // hasMoreFrames moved past frame 600; the read ends at the end of the file.
    ASSERT_EQ(*AudioMixer::readMonoChunks(*file, std::nullopt, false, samples), 399);
    EXPECT_EQ(samples.size(), 999u);
    EXPECT_FALSE(AudioMixer::hasMoreFrames(*file));
}

TEST(AudioFileReading, EveryContainerDecodesToTheSameSignal)
{
    TempDir dir;
    const std::vector<float> reference = test::sine(440.0, 0.5, 44100.0, 44100);
    struct Case {
        QString name;
        int format; // 0: made by ffmpeg from the WAV
        QStringList codec;
        double minCorrelation;
    };
    const std::vector<Case> cases = {
        {"a.wav", kWav16, {}, 0.9999},
        {"a.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, {}, 0.9999},
        {"a.caf", SF_FORMAT_CAF | SF_FORMAT_FLOAT, {}, 0.9999},
        {"a.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, {}, 0.9999},
        {"a.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, {}, 0.99},
        {"a.mp3", 0, {"-c:a", "libmp3lame", "-b:a", "192k"}, 0.99},
        {"a.m4a", 0, {"-c:a", "aac", "-b:a", "192k"}, 0.99},
    };
    const QString source = dir.file("source.wav");
    ASSERT_TRUE(test::writeSound(source, kWavFloat, 2, 44100, 44100, [&](long long i, int) { return reference[i]; }));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString path = dir.file(c.name);
        if (c.format)
            ASSERT_TRUE(
                test::writeSound(path, c.format, 2, 44100, 44100, [&](long long i, int) { return reference[i]; }));
        else
            ASSERT_TRUE(
                test::runTool("ffmpeg", QStringList{"-v", "error", "-y", "-i", source} + c.codec + QStringList{path}));
        auto file = openOrFail(path);
        ASSERT_TRUE(file);
        EXPECT_EQ(file->sampleRate(), 44100.0);
        EXPECT_EQ(file->channelCount(), 2);
        EXPECT_NEAR(static_cast<double>(file->length()), 44100.0, 2048.0);
        std::vector<float> samples;
        ASSERT_TRUE(AudioMixer::readMonoChunks(*file, std::nullopt, false, samples));
        EXPECT_NEAR(static_cast<double>(samples.size()), 44100.0, 2048.0);
        EXPECT_NEAR(test::rms(samples), 0.5 / std::sqrt(2.0), 0.02);
        EXPECT_GT(test::energyShareAt(samples, 440.0, 44100.0), 0.95);
        if (c.minCorrelation > 0.999) {
            EXPECT_GT(test::correlation(samples, reference), c.minCorrelation);
        }
    }
}

TEST(AudioFileReading, UnreadableFilesFailClearly)
{
    TempDir dir;
    const QString garbage = dir.file("garbage.wav");
    ASSERT_TRUE(test::writeFile(garbage, QByteArray(4000, 'x')));
    const QString empty = dir.file("empty.wav");
    ASSERT_TRUE(test::writeFile(empty, QByteArray()));
    for (const QString& path : {garbage, empty, dir.file("missing.wav"), dir.path()}) {
        auto file = AudioFile::open(path);
        ASSERT_FALSE(file) << path.toStdString();
        EXPECT_FALSE(file.error().describe().empty());
        EXPECT_TRUE(AudioMixer::peaks(path, 80).empty());
        EXPECT_FALSE(AudioMixer::probe(path));
    }
}

TEST(AudioFileReading, ListsThatNameOtherFilesAreNotFollowed)
{
    // FFmpeg's concat demuxer would read target.wav through this file; an imported file must
    // never make the reader open another one.
    TempDir dir;
    constantWav(dir, "target.wav", 48000, 4800, 0.5f);
    const QString list = dir.file("list.m4a");
    ASSERT_TRUE(test::writeFile(list, "ffconcat version 1.0\nfile 'target.wav'\nduration 0.1\n"));
    EXPECT_FALSE(AudioFile::open(list));
    EXPECT_TRUE(AudioMixer::mixdown({{list, 0, 48000.0}}, 48000.0).empty());
}

// RIFF/WAVE header of 16-bit PCM with the given channel count and data size.
QByteArray wavHeader(quint16 channels, quint32 rate, quint32 dataBytes)
{
    QByteArray h;
    auto u32 = [&h](quint32 v) {
        for (int i = 0; i < 4; ++i)
            h.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    auto u16 = [&h](quint16 v) {
        h.append(static_cast<char>(v & 0xFF));
        h.append(static_cast<char>(v >> 8));
    };
    h.append("RIFF");
    u32(36 + dataBytes);
    h.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(channels);
    u32(rate);
    u32(rate * channels * 2);
    u16(static_cast<quint16>(channels * 2));
    u16(16);
    h.append("data");
    u32(dataBytes);
    return h;
}

TEST(AudioFileReading, AbsurdHeadersAreRefusedOrBoundedByTheData)
{
    TempDir dir;
    // 1000 channels would make a single 65536-frame read buffer of 250 MiB.
    const QString wide = dir.file("wide.wav");
    ASSERT_TRUE(test::writeFile(wide, wavHeader(1000, 48000, 20000) + QByteArray(20000, '\0')));
    auto opened = AudioFile::open(wide);
    ASSERT_FALSE(opened);
    EXPECT_NE(opened.error().describe().find("channel"), std::string::npos) << opened.error().describe();

    // A data chunk that claims 4 GiB in a file of 1000 bytes reads what is there.
    const QString liar = dir.file("liar.wav");
    ASSERT_TRUE(test::writeFile(liar, wavHeader(1, 48000, 0xFFFFFFF0u) + QByteArray(1000, '\x10')));
    auto file = openOrFail(liar);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->length(), 500);
    std::vector<float> samples;
    ASSERT_TRUE(AudioMixer::readMonoChunks(*file, std::nullopt, true, samples));
    EXPECT_EQ(samples.size(), 500u);

    // FLAC whose stream header claims 2^36 − 1 frames over a few hundred real ones.
    const QString flac = dir.file("long.flac");
    ASSERT_TRUE(
        test::writeSound(flac, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 48000, 300, [](long long, int) { return 0.25f; }));
    QByteArray bytes = test::readFile(flac);
    ASSERT_EQ(bytes.left(4), QByteArray("fLaC"));
    bytes[21] = static_cast<char>(bytes[21] | 0x0F);
    for (int i = 22; i < 26; ++i)
        bytes[i] = '\xFF';
    ASSERT_TRUE(test::writeFile(flac, bytes));
    const std::vector<float> peaks = AudioMixer::peaks(flac, 80);
    EXPECT_LE(peaks.size(), 1u);
    const std::vector<float> mix = AudioMixer::mixdown({{flac, 0, 48000.0}}, 48000.0);
    EXPECT_LE(mix.size(), 300u);
}

// ---- Mixdown ----

TEST(Mixdown, Stereo44100To48000KeepsTheSignal)
{
    TempDir dir;
    const QString path = dir.file("stereo.wav");
    ASSERT_TRUE(test::runTool(
        "sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", path, "synth", "2", "sine", "1000", "vol", "0.5"}));
    const std::vector<float> mix = AudioMixer::mixdown({{path, 0, 44100.0}}, 48000.0);
    ASSERT_EQ(mix.size(), 96000u); // trunc(48000 / 44100 × 88200)
    EXPECT_NEAR(test::rms(mix), 0.5 / std::sqrt(2.0), 0.005);
    EXPECT_NEAR(test::peak(mix), 0.5f, 0.01f);
    EXPECT_GT(test::correlation(mix, test::sine(1000.0, 0.5, 48000.0, 96000)), 0.999);
}

TEST(Mixdown, RatesWithinOneHertzAreNotResampled)
{
    TempDir dir;
    const QString path = dir.file("mono.wav");
    ASSERT_TRUE(test::writeSound(path, kWavFloat, 1, 44100, 4410,
                                 [](long long i, int) { return 0.001f * static_cast<float>(i % 300); }));
    const std::vector<float> direct = readAll(path);
    EXPECT_EQ(AudioMixer::mixdown({{path, 0, 44100.0}}, 44100.5), direct);
    EXPECT_EQ(AudioMixer::mixdown({{path, 0, 44100.0}}, 48000.0).size(), 4800u);
}

TEST(Mixdown, StartsAreScaledToTheMixRate)
{
    TempDir dir;
    const QString path = dir.file("late.wav");
    ASSERT_TRUE(test::writeSound(path, kWavFloat, 1, 48000, 4800,
                                 [](long long i, int) { return std::sin(0.05f * static_cast<float>(i)) * 0.5f; }));
    const std::vector<float> mix = AudioMixer::mixdown({{path, 48000, 48000.0}}, 24000.0);
    ASSERT_EQ(mix.size(), 24000u + 2400u);
    EXPECT_EQ(test::peak({mix.begin(), mix.begin() + 23990}), 0.0f);
    EXPECT_GT(test::rms({mix.begin() + 24000, mix.end()}), 0.3);

    // A start before the mix's beginning drops the frames that would land before it.
    const std::vector<float> source = readAll(path);
    const std::vector<float> early = AudioMixer::mixdown({{path, -100, 48000.0}}, 48000.0);
    ASSERT_EQ(early.size(), 4700u);
    EXPECT_EQ(early.front(), source[100]);
    EXPECT_EQ(early.back(), source.back());
}

TEST(Mixdown, NormalisesOnlyWhenThePeakExceedsOne)
{
    TempDir dir;
    const QString a = constantWav(dir, "a.wav", 48000, 1000, 0.8f);
    const QString b = constantWav(dir, "b.wav", 48000, 500, 0.8f);
    const QString quiet = constantWav(dir, "quiet.wav", 48000, 1000, 0.4f);

    const std::vector<float> loud = AudioMixer::mixdown({{a, 0, 48000.0}, {b, 0, 48000.0}}, 48000.0);
    ASSERT_EQ(loud.size(), 1000u);
    EXPECT_FLOAT_EQ(loud[0], 1.0f); // 1.6 / 1.6
    EXPECT_FLOAT_EQ(loud[999], 0.8f / 1.6f);
    const std::vector<float> soft = AudioMixer::mixdown({{quiet, 0, 48000.0}}, 48000.0);
    ASSERT_EQ(soft.size(), 1000u);
    EXPECT_FLOAT_EQ(test::peak(soft), 0.4f); // quiet mixes are not raised
}

TEST(Mixdown, M4aMadeByFfmpeg)
{
    TempDir dir;
    const QString path = dir.file("take.m4a");
    ASSERT_TRUE(
        test::runTool("ffmpeg",
                      {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=44100:duration=2",
                       "-c:a", "aac", "-b:a", "128k", path}));
    EXPECT_FALSE(AudioMixer::probe(path));
    const std::vector<float> mix = AudioMixer::mixdown({{path, 0, 44100.0}}, 48000.0);
    EXPECT_NEAR(static_cast<double>(mix.size()), 96000.0, 2048.0);
    EXPECT_NEAR(test::rms(mix), 0.125 / std::sqrt(2.0), 0.01); // lavfi's sine has amplitude 1/8
    EXPECT_GT(test::energyShareAt(mix, 1000.0, 48000.0), 0.95);
}

TEST(Mixdown, BadInputsAreLeftOutAndTheRestIsMixed)
{
    TempDir dir;
    const QString good = constantWav(dir, "good.wav", 48000, 1000, 0.25f);
    const QString silent = dir.file("zero.wav");
    ASSERT_TRUE(test::writeSound(silent, kWav16, 2, 48000, 0, [](long long, int) { return 0.0f; }));
    const QString garbage = dir.file("garbage.wav");
    ASSERT_TRUE(test::writeFile(garbage, QByteArray(1000, 'g')));

    // A 0-frame file opens, reads nothing and adds nothing.
    auto file = openOrFail(silent);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->length(), 0);
    std::vector<float> none;
    EXPECT_EQ(*AudioMixer::readMonoChunks(*file, std::nullopt, false, none), 0);
    EXPECT_FALSE(AudioMixer::hasMoreFrames(*file));
    EXPECT_TRUE(AudioMixer::peaks(silent, 80).empty());

    EXPECT_TRUE(AudioMixer::mixdown({}, 48000.0).empty());
    EXPECT_TRUE(AudioMixer::mixdown(
                    {{silent, 0, 48000.0}, {garbage, 0, 48000.0}, {dir.file("missing.wav"), 0, 48000.0}}, 48000.0)
                    .empty());

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<AudioMixer::Input> inputs = {
        {silent, 0, 48000.0}, {garbage, 0, 48000.0}, {good, std::int64_t{1} << 50, 48000.0}, // would start centuries in
        {good, 0, 0.001}, // would stretch 1000 frames to 48 billion
        {good, 0, nan},       {good, 0, 0.0},        {good, 10, 48000.0},
    };
    const std::vector<float> mix = AudioMixer::mixdown(inputs, 48000.0);
    ASSERT_EQ(mix.size(), 1010u);
    EXPECT_EQ(mix[9], 0.0f);
    EXPECT_EQ(mix[10], 0.25f);
    EXPECT_TRUE(AudioMixer::mixdown({{good, 0, 48000.0}}, 0.0).empty());
    EXPECT_TRUE(AudioMixer::mixdown({{good, 0, 48000.0}}, nan).empty());
}

TEST(Mixdown, TruncatedFilesGiveWhatTheyHold)
{
    TempDir dir;
    const QString wav = dir.file("cut.wav");
    ASSERT_TRUE(test::writeSound(wav, kWav16, 1, 48000, 48000, [](long long, int) { return 0.5f; }));
    const QByteArray whole = test::readFile(wav);
    ASSERT_TRUE(test::writeFile(wav, whole.left(44 + 2 * 12000 + 1))); // a quarter and one odd byte
    const std::vector<float> mix = AudioMixer::mixdown({{wav, 0, 48000.0}}, 48000.0);
    ASSERT_EQ(mix.size(), 12000u);
    EXPECT_NEAR(test::peak(mix), 0.5f, 1e-3f);
    EXPECT_EQ(AudioMixer::peaks(wav, 80).size(), 80u);

    // A compressed stream cut midway: never a crash, never more than the whole.
    const QString flac = dir.file("cut.flac");
    ASSERT_TRUE(test::writeSound(flac, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 48000, 48000,
                                 [](long long i, int) { return 0.5f * std::sin(0.01f * static_cast<float>(i)); }));
    const QByteArray flacBytes = test::readFile(flac);
    ASSERT_TRUE(test::writeFile(flac, flacBytes.left(flacBytes.size() / 2)));
    const std::size_t kept = AudioMixer::mixdown({{flac, 0, 48000.0}}, 48000.0).size();
    EXPECT_GT(kept, 0u);
    EXPECT_LT(kept, 48000u);
    EXPECT_EQ(AudioMixer::peaks(flac, 80).size(), 80u);
}

// ---- Probe ----

TEST(Probe, AcceptsOnlyPlainSixteenBitPcmOfAtMostFiveMinutes)
{
    TempDir dir;
    struct Case {
        const char* name;
        int format;
        int channels;
        int rate;
        long long frames;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"mono16.wav", kWav16, 1, 48000, 4800, true},
        {"stereo16.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 2, 44100, 4410, true},
        {"five-minutes.wav", kWav16, 2, 8000, 8000LL * 300, true},
        {"five-minutes-and-one.wav", kWav16, 2, 8000, 8000LL * 301, false},
        {"deep.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 48000, 4800, false},
        {"float.wav", kWavFloat, 2, 48000, 4800, false},
        {"three.wav", kWav16, 3, 48000, 4800, false},
        {"packed.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 48000, 4800, false},
    };
    for (const Case& c : cases) {
        const QString path = dir.file(c.name);
        ASSERT_TRUE(test::writeSound(path, c.format, c.channels, c.rate, c.frames, [](long long, int) { return 0.1f; }))
            << c.name;
        EXPECT_EQ(AudioMixer::probe(path), c.accepted) << c.name;
    }
}

// ---- Tape filler ----

TEST(TapeFiller, FillsBothSidesStopsAtCapacityAndReportsProgress)
{
    TempDir dir;
    const QString path = dir.file("long.wav");
    const long long frames = 200000;
    ASSERT_TRUE(
        test::writeSound(path, kWavFloat, 2, 48000, frames, [](long long, int c) { return c == 0 ? 0.5f : 0.25f; }));
    auto file = openOrFail(path);
    ASSERT_TRUE(file);

    SorvTape tape(std::int64_t{150000}, 48000.0, 0.0);
    PeakAccumulator acc = AudioMixer::bucketSize(frames);
    std::int64_t lastReport = 0;
    std::vector<double> reports;
    auto got = AudioMixer::loadPeaks(*file, std::nullopt, false, tape, acc, lastReport, frames,
                                     [&reports](double f) { reports.push_back(f); });
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, frames); // the whole file is read for the peaks; the tape keeps what fits
    EXPECT_EQ(tape.writeEnd(), 150000);
    EXPECT_TRUE(tape.didClampAtCapacity());
    EXPECT_EQ(lastReport, frames);
    for (const std::int64_t f : {std::int64_t{0}, std::int64_t{70000}, std::int64_t{149999}}) {
        EXPECT_FLOAT_EQ(tape.buffer()[2 * f], 0.375f);
        EXPECT_FLOAT_EQ(tape.buffer()[2 * f + 1], 0.375f);
    }
    const std::vector<float> peaks = AudioMixer::finishPeaks(acc, 96);
    EXPECT_EQ(peaks.size(), 96u);
    EXPECT_FLOAT_EQ(*std::min_element(peaks.begin(), peaks.end()), 1.0f);

    // Reports arrive on the main thread's event loop, never inside the read.
    EXPECT_TRUE(reports.empty());
    QCoreApplication::processEvents();
    ASSERT_FALSE(reports.empty());
    EXPECT_LE(reports.size(), 51u);
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_DOUBLE_EQ(reports.back(), 0.85);
}

TEST(TapeFiller, ProgressOfALongReadComesInAboutFiftySteps)
{
    const std::int64_t frames = 10'000'000;
    FailingAudioFile file(frames, 1000); // never fails within the file's length
    SorvTape tape(std::int64_t{1000}, 48000.0, 0.0);
    PeakAccumulator acc = AudioMixer::bucketSize(frames);
    std::int64_t lastReport = 0;
    std::vector<double> reports;
    ASSERT_EQ(*AudioMixer::loadPeaks(file, std::nullopt, false, tape, acc, lastReport, frames,
                                     [&reports](double f) { reports.push_back(f); }),
              frames);
    QCoreApplication::processEvents();
    EXPECT_GE(reports.size(), 30u);
    EXPECT_LE(reports.size(), 51u);
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_DOUBLE_EQ(reports.back(), 0.85);
    EXPECT_EQ(tape.writeEnd(), 1000);
    EXPECT_EQ(acc.peaks.size(), 4096u);
}

TEST(TapeFiller, ShortTapeOfAMonoFileAndAFrameLimit)
{
    TempDir dir;
    const QString path = constantWav(dir, "mono.wav", 44100, 5000, -0.5f);
    auto file = openOrFail(path);
    ASSERT_TRUE(file);
    SorvTape tape(std::int64_t{4000}, 44100.0, 0.0);
    PeakAccumulator acc = AudioMixer::bucketSize(4000);
    std::int64_t lastReport = 0;
    auto got = AudioMixer::loadPeaks(*file, 4000, true, tape, acc, lastReport, 4000, nullptr);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, 4000);
    EXPECT_EQ(tape.writeEnd(), 4000);
    EXPECT_FALSE(tape.didClampAtCapacity());
    EXPECT_FLOAT_EQ(tape.buffer()[7999], -0.5f);
    EXPECT_TRUE(AudioMixer::hasMoreFrames(*file));
}

} // namespace
} // namespace sorv
