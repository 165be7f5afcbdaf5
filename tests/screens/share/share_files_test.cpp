// The file work of the ways out, on real files: loop regions, the hand-off gain and its inbox
// WAV, the names made from a sketch's title, the hand-off URL, and a post's M4A and still
// checked with ffprobe and by decoding.
#include "screens/share/m4a_export.h"
#include "screens/share/post_still.h"
#include "screens/share/sketch_audio_files.h"
#include "screens/share/url_launcher.h"
#include "social/qx_social_jpeg.h"
#include "store/audio_files/audio_file.h"
#include "store/model/sorv_tape.h"
#include "store/model/tape_writer.h"
#include "support/temp_dir.h"

#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>

using namespace sorv;
using sorv::test::TempDir;

namespace {

// A stereo tape of `frames` frames: a quiet sine with one louder frame at `loudFrame`.
std::shared_ptr<SorvTape> toneTape(std::int64_t frames, float level, std::int64_t loudFrame = -1, float loud = 0.0f)
{
    auto tape = std::make_shared<SorvTape>(frames, 48000.0, 0.0);
    float* s = tape->buffer();
    for (std::int64_t f = 0; f < frames; ++f) {
        const float v = level * float(std::sin(2.0 * M_PI * 441.0 * double(f) / 48000.0));
        s[2 * f] = v;
        s[2 * f + 1] = -v;
    }
    if (loudFrame >= 0)
        s[2 * loudFrame] = loud;
    tape->setWriteEnd(frames);
    return tape;
}

struct Decoded {
    double rate = 0;
    int channels = 0;
    std::int64_t frames = 0;
    float peak = 0;
    std::int64_t overFullScale = 0; // samples past 1.0
};

Decoded decode(const QString& path)
{
    auto file = AudioFile::open(path);
    EXPECT_TRUE(file.ok()) << path.toStdString();
    if (!file)
        return {};
    Decoded d{(*file)->sampleRate(), (*file)->channelCount(), 0, 0};
    std::vector<float> block(4096 * std::size_t(d.channels));
    while (true) {
        auto read = (*file)->read(block.data(), 4096);
        if (!read || *read == 0)
            break;
        d.frames += *read;
        for (std::int64_t i = 0; i < *read * d.channels; ++i) {
            d.peak = std::max(d.peak, std::abs(block[std::size_t(i)]));
            d.overFullScale += std::abs(block[std::size_t(i)]) > 1.0f;
        }
    }
    return d;
}

// A loud sketch of three layered takes, summed on the tape well past full scale: a bass note, a
// chord, and a burst of noise (a drum hit) four times a second.
std::shared_ptr<SorvTape> loudLayeredTape(std::int64_t frames)
{
    auto tape = std::make_shared<SorvTape>(frames, 48000.0, 0.0);
    float* s = tape->buffer();
    std::uint32_t noise = 12345;
    for (std::int64_t f = 0; f < frames; ++f) {
        const double t = double(f) / 48000.0;
        const double bass = 0.6 * std::sin(2 * M_PI * 55 * t);
        const double chord =
            0.3 * (std::sin(2 * M_PI * 220 * t) + std::sin(2 * M_PI * 277 * t) + std::sin(2 * M_PI * 330 * t));
        noise = noise * 1664525u + 1013904223u;
        const double hit = std::fmod(t, 0.25) < 0.04 ? 1.2 * (double(noise >> 8) / double(1 << 24) - 0.5) : 0.0;
        s[2 * f] = float(bass + chord + hit);
        s[2 * f + 1] = float(0.8 * bass + chord - hit);
    }
    tape->setWriteEnd(frames);
    return tape;
}

QJsonObject probe(const QString& path)
{
    QProcess ffprobe;
    ffprobe.start("ffprobe",
                  {"-v", "error", "-show_entries", "stream=codec_name,sample_rate,channels:format=duration", "-of",
                   "json", path});
    EXPECT_TRUE(ffprobe.waitForFinished(60000));
    return QJsonDocument::fromJson(ffprobe.readAllStandardOutput()).object();
}

} // namespace

TEST(ShareFiles, ExportRegionOfTheLoop)
{
    struct Case {
        bool active;
        double start, end;
        std::int64_t writeEnd;
        std::optional<FrameRange> region;
    };
    const std::vector<Case> cases = {
        {false, 0.5, 1.0, 96000, std::nullopt},
        {true, 0.5, 1.0, 96000, FrameRange{24000, 48000}},
        {true, 0.5, 3.0, 96000, FrameRange{24000, 96000}}, // end clamped to what is written
        {true, -1.0, 0.25, 96000, FrameRange{0, 12000}},
        {true, 0.5, 0.5 + 1.0 / 48000, 96000, std::nullopt}, // one frame
        {true, 0.5, 0.5 + 2.0 / 48000, 96000, FrameRange{24000, 24002}},
        {true, 3.0, 4.0, 96000, std::nullopt}, // wholly past the write end
        {true, 0.0, 1.0, 0, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(exportRegion(c.active, c.start, c.end, 48000, c.writeEnd), c.region) << c.start << ".." << c.end;
}

TEST(ShareFiles, HandOffGainIsBoundedAndLeavesSilenceAlone)
{
    struct Case {
        float peak;
        std::int64_t frames;
        float gain;
    };
    for (const Case& c : std::vector<Case>{{0.5f, 10, 1.78f},
                                           {0.01f, 10, 64.0f},
                                           {0.0001f, 10, 1.0f},
                                           {0.0f, 10, 1.0f},
                                           {0.5f, 0, 1.0f},
                                           {1.0f, 10, 0.89f}})
        EXPECT_NEAR(handOffGain(c.peak, c.frames), c.gain, 0.005) << c.peak;
}

TEST(ShareFiles, NamesFromATitleStayOneBoundedComponent)
{
    EXPECT_EQ(sketchWavFileName("a/b:c"), "a-b-c.wav");
    EXPECT_EQ(sketchWavFileName("Recording · Dec 14 · 3:07PM"), "Recording · Dec 14 · 3-07PM.wav");
    EXPECT_EQ(loopFileName(""), "sketch loop.wav");
    EXPECT_EQ(loopFileName("../up"), "-up loop.wav");
    EXPECT_EQ(postAudioFileName("a/b"), "a-b.m4a");
    // One rule for every file made from a title: a clock time reads "3-07PM" in each.
    EXPECT_EQ(loopFileName("Recording · Dec 14 · 3:07PM"), "Recording · Dec 14 · 3-07PM loop.wav");
    EXPECT_EQ(postAudioFileName("Recording · Dec 14 · 3:07PM"), "Recording · Dec 14 · 3-07PM.m4a");
    for (const QString& name : {sketchWavFileName(QString(400, 'x')), loopFileName(QString(400, 'x')),
                                postAudioFileName(QString(400, QChar(0x00E9)))}) {
        EXPECT_LE(name.toUtf8().size(), 255);
        EXPECT_FALSE(name.contains('/'));
    }
    EXPECT_TRUE(loopFileName(QString(400, 'x')).endsWith(" loop.wav"));
}

TEST(ShareFiles, HandOffUrlEncodesTheWholeValue)
{
    EXPECT_EQ(vindleProbeUrl().toString(QUrl::FullyEncoded), "vindle://");
    EXPECT_EQ(vindleHandOffUrl("a-b-c.wav").toString(QUrl::FullyEncoded), "vindle://?file=a-b-c.wav");
    EXPECT_EQ(vindleHandOffUrl("x&y=z #1+é.wav").toString(QUrl::FullyEncoded),
              "vindle://?file=x%26y%3Dz%20%231%2B%C3%A9.wav");
}

TEST(ShareFiles, InboxWavIsNormalisedOverTheWholeTape)
{
    TempDir dir;
    const QString inbox = dir.path() + "/group/inbox";
    std::vector<std::pair<std::string, std::string>> logs;
    const ShareLog log = [&](std::string_view e, std::string_view d) { logs.emplace_back(e, d); };

    // A quiet loop inside a louder sketch: the loop gets the sketch's gain.
    auto tape = toneTape(48000, 0.1f, 40000, 0.5f);
    const auto region = exportRegion(true, 0.25, 0.5, 48000, tape->writeEnd());
    for (const auto& [range, frames, peak, detail] :
         std::vector<std::tuple<std::optional<FrameRange>, std::int64_t, float, std::string>>{
             {std::nullopt, 48000, 0.89f, "a-b-c.wav gain=1.78 region=full"},
             {region, 12000, 0.178f, "a-b-c.wav gain=1.78 region=12000..24000"}}) {
        logs.clear();
        const auto copy = copyTapeFrames(*tape, range);
        ASSERT_TRUE(copy);
        EXPECT_EQ(writeInbox(inbox, "a/b:c", copy, {}, log), std::optional<QString>("a-b-c.wav"));
        const Decoded d = decode(inbox + "/a-b-c.wav");
        EXPECT_EQ(d.frames, frames);
        EXPECT_EQ(d.channels, 2);
        EXPECT_NEAR(d.peak, peak, 0.002);
        ASSERT_EQ(logs.size(), 1u);
        EXPECT_EQ(logs[0], std::make_pair(std::string("vindle.export.inbox.norm"), detail));
    }

    // Without a tape the stored WAV is copied as it is, replacing the older hand-off.
    const QString stored = dir.path() + "/stored.wav";
    ASSERT_TRUE(TapeWriter(*toneTape(100, 0.2f)).writeWAV(stored).ok());
    logs.clear();
    EXPECT_EQ(writeInbox(inbox, "a/b:c", std::nullopt, stored, log), std::optional<QString>("a-b-c.wav"));
    EXPECT_EQ(decode(inbox + "/a-b-c.wav").frames, 100);
    EXPECT_EQ(logs.at(0).first, "vindle.export.inbox.copy");

    // A folder that cannot be made is a logged failure, not a file.
    logs.clear();
    EXPECT_EQ(writeInbox(stored + "/inbox", "x", std::nullopt, stored, log), std::nullopt);
    EXPECT_EQ(logs.at(0).first, "vindle.export.inbox.fail");
}

// Every file made for someone else, from a sketch whose takes sum past full scale, decodes within
// it: the WAV render a share and the exports copy, the loop's WAV, the sibling's inbox WAV, and a
// post's M4A of the render or of the loop (AAC rings past its input's peaks: turned down where it
// would, and still loud).
TEST(ShareFiles, EveryFileForSomeoneElseDecodesWithinFullScale)
{
    TempDir dir;
    const std::int64_t frames = 4 * 48000;
    auto tape = loudLayeredTape(frames);
    ASSERT_GT(tape->peak(), 1.5f);
    const QString render = dir.path() + "/render.wav";
    ASSERT_TRUE(TapeWriter(*tape).writeWAV(render).ok());
    const auto loop = copyTapeFrames(*tape, exportRegion(true, 1.0, 3.0, 48000, frames));
    ASSERT_TRUE(loop);
    const QString loopWav = dir.path() + "/" + loopFileName("loud");
    ASSERT_TRUE(writeCopy(*loop, loopWav));
    ASSERT_TRUE(writeInbox(dir.path() + "/inbox", "loud", copyTapeFrames(*tape, std::nullopt), {},
                           [](std::string_view, std::string_view) {}));
    const QString postOfRender = dir.path() + "/render.m4a";
    const QString postOfLoop = dir.path() + "/loop.m4a";
    ASSERT_EQ(exportM4A(render, postOfRender), std::nullopt);
    ASSERT_EQ(exportM4A(loopWav, postOfLoop), std::nullopt);

    const std::vector<std::pair<QString, std::int64_t>> files = {
        {render, frames},
        {loopWav, 2 * 48000},
        {dir.path() + "/inbox/loud.wav", frames},
        {postOfRender, frames},
        {postOfLoop, 2 * 48000},
    };
    for (const auto& [path, length] : files) {
        SCOPED_TRACE(QFileInfo(path).fileName().toStdString());
        const Decoded d = decode(path);
        EXPECT_EQ(d.overFullScale, 0) << "peak " << d.peak;
        EXPECT_LE(d.peak, 1.0f);
        EXPECT_GT(d.peak, 0.8f) << "still loud";
        EXPECT_EQ(d.frames, length);
        EXPECT_EQ(d.channels, 2);
    }
}

TEST(ShareFiles, PostAudioBitrateFitsTheBlobLimit)
{
    EXPECT_EQ(postAudioBitrate(5.0), 192000);
    EXPECT_LT(postAudioBitrate(600.0) * 600 / 8, kPostBlobLimitBytes * 0.9);
    EXPECT_GE(postAudioBitrate(600.0), 48000);
    EXPECT_EQ(postAudioBitrate(6 * 3600.0), 8000);
}

TEST(ShareFiles, AudioThatCannotFitTheBlobLimitFailsAsTooLong)
{
    // At the 8 kbit/s floor the default limit holds about 49.5 minutes.
    EXPECT_TRUE(postAudioFits(49 * 60.0));
    EXPECT_FALSE(postAudioFits(50 * 60.0));
    EXPECT_FALSE(postAudioFits(6 * 3600.0));

    TempDir dir;
    struct Case {
        const char* what;
        std::int64_t frames;
        std::int64_t limit;
    };
    const Case cases[] = {
        // Refused before encoding: 2 s cannot fit 2000 bytes at the floor.
        {"too long for the limit", 2 * 48000, 2000},
        // Fits on paper (8.2 kbit/s), but the container's own bytes take it over.
        {"encoded over the limit", 24000, 900},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString wav = dir.path() + "/tone.wav";
        ASSERT_TRUE(TapeWriter(*toneTape(c.frames, 0.5f)).writeWAV(wav).ok());
        const QString m4a = dir.path() + "/tone.m4a";
        EXPECT_EQ(exportM4A(wav, m4a, c.limit), std::optional<QString>("this sketch is too long to post"));
        EXPECT_FALSE(QFileInfo::exists(m4a));
    }
}

TEST(ShareFiles, TenMinuteSketchMakesAPostableM4AAndStill)
{
    TempDir dir;
    const std::int64_t frames = 600 * 48000 + 1234;
    auto tape = toneTape(frames, 0.7f);
    const QString wav = dir.path() + "/long.wav";
    ASSERT_TRUE(TapeWriter(*tape).writeWAV(wav).ok());

    const QString m4a = dir.path() + "/a-b.m4a";
    EXPECT_EQ(exportM4A(wav, m4a), std::nullopt);
    const QJsonObject info = probe(m4a);
    const QJsonObject stream = info["streams"].toArray().at(0).toObject();
    EXPECT_EQ(stream["codec_name"].toString(), "aac");
    EXPECT_EQ(stream["sample_rate"].toString(), "48000");
    EXPECT_EQ(stream["channels"].toInt(), 2);
    EXPECT_NEAR(info["format"].toObject()["duration"].toString().toDouble(), double(frames) / 48000, 0.05);
    EXPECT_LE(QFileInfo(m4a).size(), kPostBlobLimitBytes);

    // A bad source leaves no file behind.
    EXPECT_NE(exportM4A(dir.path() + "/missing.wav", m4a), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(m4a));

    // The still: busy layers over the whole sketch still fit the preview's budget.
    std::vector<WaveformLayer> layers;
    for (int l = 0; l < 6; ++l) {
        WaveformLayer layer;
        layer.startSample = l * 48000 * 60;
        layer.lengthSamples = frames - layer.startSample;
        layer.sampleRate = 48000;
        std::vector<WaveformStroke> strokes;
        for (int s = 0; s < 400; ++s)
            strokes.push_back({float(0.3 + 0.7 * std::abs(std::sin(s * 0.37 + l)))});
        layer.strokes = std::move(strokes);
        layers.push_back(layer);
    }
    for (SorvVibe vibe : kAllSorvVibes) {
        const QImage still = renderPostStill(layers, frames, Rgba{0.9, 0.4, 0.2, 1}, vibe);
        ASSERT_EQ(still.size(), QSize(1200, 630));
        const QString jpeg = dir.path() + "/preview.jpg";
        ASSERT_EQ(QXSocial::fitJPEG(still, jpeg, 950000), std::optional<QString>(jpeg));
        EXPECT_LE(QFileInfo(jpeg).size(), 950000);
        EXPECT_EQ(QImage(jpeg).size(), QSize(1200, 630));
    }
}
