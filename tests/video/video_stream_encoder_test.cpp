// The encoder alone, fed from the test: pictures from a painter, sound through a real output tap
// written at the pace a device would play it. FFmpeg's tools check the file.
#include "platform/realtime/audio_tap.h"
#include "platform/realtime/realtime.h"
#include "video/frame_recorder.h"
#include "video/ffmpeg_stream_encoder.h"
#include "video/frame_fit.h"
#include "support/temp_dir.h"
#include "video_probe.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <numbers>
#include <thread>
#include <vector>

using namespace sorv;
using namespace sorv::test;
using namespace std::chrono_literals;

namespace {

// Plays a 440 Hz sine into the tap at `rate`, 256 frames per period, in real time; `drive` above 1
// pushes it into the engine's output curve, as a loud tape does. A busy machine may hold it back,
// which the encoder keeps in step with silence as it would a stalled engine.
class TonePlayer {
public:
    TonePlayer(AudioTap& tap, double rate, float drive = 0.4f) : tap_(tap), rate_(rate), drive_(drive)
    {
        thread_ = std::thread([this] {
            std::vector<float> left(256), right(256);
            double phase = 0;
            auto next = std::chrono::steady_clock::now();
            while (running_) {
                for (unsigned i = 0; i < 256; ++i) {
                    left[i] = right[i] = rt::softClip(drive_ * float(std::sin(phase)));
                    phase += 2 * std::numbers::pi * 440 / rate_;
                }
                tap_.write(left.data(), right.data(), nullptr, nullptr, 256, rate_);
                next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                    std::chrono::duration<double>(256 / rate_));
                std::this_thread::sleep_until(next);
            }
        });
    }
    ~TonePlayer()
    {
        running_ = false;
        thread_.join();
    }

private:
    AudioTap& tap_;
    double rate_;
    float drive_;
    std::atomic<bool> running_{true};
    std::thread thread_;
};

struct Recorded {
    std::optional<QString> error;
    int pictures = 0; // the encoder took
    // The capture's clock just before and just after it was finished: the file ends in between.
    double finishing = 0;
    double finished = 0;
};

// Records at least `seconds` of pictures (a bar sweeping across, at a new place in each) at about
// 30 a second. However many a busy machine lets through, each one taken is in the file.
Recorded record(VideoStreamEncoder& encoder, double seconds, QSize size = QSize(320, 200))
{
    Recorded r;
    while (encoder.elapsed() < seconds) {
        QImage picture(size, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::darkBlue);
        QPainter(&picture).fillRect((r.pictures * 7) % 300, 0, 20, 200, Qt::yellow);
        if (encoder.ready() && encoder.submit(picture, encoder.elapsed()))
            ++r.pictures;
        std::this_thread::sleep_for(33ms);
    }
    r.finishing = encoder.elapsed();
    r.error = encoder.finish();
    r.finished = encoder.elapsed();
    return r;
}

// Records 1.5 s of pictures into `file` (320 × 200) with a tone played through a real tap by an
// engine at `rate`.
Recorded recordWithTone(const QString& file, double rate, float drive = 0.4f)
{
    auto tap = std::make_unique<AudioTap>();
    tap->arm(false);
    FfmpegStreamEncoder encoder;
    VideoStreamEncoder::Settings settings;
    settings.size = QSize(320, 200);
    settings.tap = tap.get();
    settings.sampleRate = 48000; // the engine isn't known yet: it reports its rate only once it plays
    if (auto failure = encoder.open(file, settings))
        return {failure};
    TonePlayer player(*tap, rate, drive);
    return record(encoder, 1.5);
}

} // namespace

TEST(VideoStreamEncoder, AnEngineAtAnotherRateIsConvertedToTheFilesRate)
{
    TempDir dir;
    const Recorded recorded = recordWithTone(dir.file("a.mp4"), 44100);
    ASSERT_FALSE(recorded.error);

    const VideoProbe probe = probeVideo(dir.file("a.mp4"));
    EXPECT_EQ(probe.audioCodec, "aac");
    EXPECT_EQ(probe.sampleRate, 48000);
    EXPECT_GT(probe.duration, recorded.finishing - 0.1);
    EXPECT_LT(probe.duration, recorded.finished + 0.1);
    EXPECT_GE(recorded.pictures, 2);
    EXPECT_EQ(probe.distinctPictures, recorded.pictures) << "every picture taken is in the file";
    // 440 Hz stays 440 Hz: neither silence nor a pitch shifted by 48/44.1.
    const ToneCoverage tone = toneCoverage(decodeSound(dir.file("a.mp4")), 440);
    EXPECT_GT(tone.sounding, 0.5);
    EXPECT_GT(tone.tonal, 0.9);
}

TEST(VideoStreamEncoder, WithoutAnEngineTheSoundIsSilenceAsLongAsThePictures)
{
    TempDir dir;
    FfmpegStreamEncoder encoder;
    VideoStreamEncoder::Settings settings;
    settings.size = QSize(321, 201); // made even
    ASSERT_FALSE(encoder.open(dir.file("b.mp4"), settings));
    const Recorded recorded = record(encoder, 1.0);
    ASSERT_FALSE(recorded.error);
    const VideoProbe probe = probeVideo(dir.file("b.mp4"));
    EXPECT_EQ(probe.videoCodec, "h264");
    EXPECT_EQ(probe.width, 320);
    EXPECT_EQ(probe.height, 200);
    const std::vector<float> sound = decodeSound(dir.file("b.mp4"));
    EXPECT_GT(double(sound.size()) / 48000, recorded.finishing - 0.1);
    EXPECT_LT(double(sound.size()) / 48000, recorded.finished + 0.1);
    float peak = 0;
    for (float v : sound)
        peak = std::max(peak, std::fabs(v));
    EXPECT_LT(peak, 1e-3);
}

// The engine's output at full scale (a loud tape through its output curve) stays within full
// scale in the file: the encoder's own overshoot is limited too.
TEST(VideoStreamEncoder, TheSoundNeverExceedsFullScale)
{
    TempDir dir;
    ASSERT_FALSE(recordWithTone(dir.file("loud.mp4"), 48000, 3.0f).error);
    const std::vector<float> sound = decodeSound(dir.file("loud.mp4"), 2);
    ASSERT_GT(sound.size(), 2 * 48000u);
    int over = 0;
    float peak = 0;
    for (float v : sound) {
        over += std::fabs(v) > 1.0f;
        peak = std::max(peak, std::fabs(v));
    }
    EXPECT_EQ(over, 0) << "peak " << peak;
    EXPECT_GT(peak, 0.7f); // still loud
}

// A window resized during a capture: pictures wider, taller or of the file's own aspect fill the
// frame as far as their aspect allows, centred, the rest black.
TEST(VideoStreamEncoder, PicturesKeepTheirAspectInTheFrame)
{
    struct Case {
        const char* name;
        QSize picture;
        QRect shows; // where the picture lands in a 320 × 200 file
    };
    const Case cases[] = {
        {"same", {640, 400}, {0, 0, 320, 200}},
        {"wider", {640, 200}, {0, 50, 320, 100}},
        {"taller", {200, 200}, {60, 0, 200, 200}},
        {"the audit's", {700, 600}, {44, 0, 232, 200}},
        // A window resized to an odd width or height.
        {"odd width", {701, 600}, {42, 0, 234, 200}},
        {"odd height", {640, 201}, {0, 50, 320, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fittedPictureRect(c.picture, {320, 200}), c.shows);

        TempDir dir;
        FfmpegStreamEncoder encoder;
        VideoStreamEncoder::Settings settings;
        settings.size = QSize(320, 200);
        ASSERT_FALSE(encoder.open(dir.file("e.mp4"), settings));
        QImage picture(c.picture, QImage::Format_ARGB32_Premultiplied);
        picture.fill(QColor(230, 40, 40));
        ASSERT_TRUE(encoder.submit(picture, 0));
        ASSERT_FALSE(encoder.finish());
        const QByteArray rgb = firstPictureRgb(dir.file("e.mp4"));
        ASSERT_EQ(rgb.size(), 320 * 200 * 3);
        const auto red = [&](int x, int y) {
            const auto* p = reinterpret_cast<const unsigned char*>(rgb.constData()) + 3 * (y * 320 + x);
            return p[0] > 150 && p[1] < 100 && p[2] < 100;
        };
        const auto black = [&](int x, int y) {
            const auto* p = reinterpret_cast<const unsigned char*>(rgb.constData()) + 3 * (y * 320 + x);
            return p[0] < 40 && p[1] < 40 && p[2] < 40;
        };
        // Across the middle row and column, every pixel is red inside the picture's place and
        // black outside it (no column of the scaler's beside the picture); only the pixel on
        // each side of an edge may be a blend of the two.
        const auto check = [&](QPoint p) {
            if (c.shows.adjusted(1, 1, -1, -1).contains(p)) {
                EXPECT_TRUE(red(p.x(), p.y())) << "red at " << p.x() << "," << p.y();
            } else if (!c.shows.adjusted(-1, -1, 1, 1).contains(p)) {
                EXPECT_TRUE(black(p.x(), p.y())) << "black at " << p.x() << "," << p.y();
            }
        };
        for (int x = 0; x < 320; ++x)
            check({x, c.shows.center().y()});
        for (int y = 0; y < 200; ++y)
            check({c.shows.center().x(), y});
    }
}

TEST(VideoStreamEncoder, AFileThatCantBeMadeSaysSo)
{
    FfmpegStreamEncoder encoder;
    VideoStreamEncoder::Settings settings;
    settings.size = QSize(320, 200);
    EXPECT_TRUE(encoder.open("/nonexistent-folder/x.mp4", settings));
    settings.size = QSize(1, 1);
    TempDir dir;
    EXPECT_TRUE(encoder.open(dir.file("c.mp4"), settings));
}

TEST(FrameRecorder, GrabbingTakesAtMostAThirdOfTheGuiThread)
{
    TempDir dir;
    FfmpegStreamEncoder encoder;
    VideoStreamEncoder::Settings settings;
    settings.size = QSize(160, 100);
    ASSERT_FALSE(encoder.open(dir.file("d.mp4"), settings));
    // A window that takes 25 ms (or longer on a busy machine) to grab. After each grab the next
    // waits at least the grab's time over the share, wherever the time went.
    constexpr double maxShare = 0.3;
    struct Grab {
        std::chrono::steady_clock::time_point start, end;
    };
    std::vector<Grab> grabs;
    FrameRecorder frames(
        [&grabs] {
            Grab g{std::chrono::steady_clock::now(), {}};
            std::this_thread::sleep_for(25ms);
            QImage picture(160, 100, QImage::Format_RGB32);
            picture.fill(Qt::gray);
            g.end = std::chrono::steady_clock::now();
            grabs.push_back(g);
            return picture;
        },
        encoder, 30, maxShare);
    frames.start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return frames.grabbed() >= 8; }, 60000)) << "it keeps grabbing";
    frames.stop();
    ASSERT_GE(grabs.size(), 2u);
    for (std::size_t i = 0; i + 1 < grabs.size(); ++i) {
        const std::chrono::duration<double> took = grabs[i].end - grabs[i].start;
        const std::chrono::duration<double> gap = grabs[i + 1].start - grabs[i].start;
        EXPECT_GE(gap.count() + 1e-6, took.count() / maxShare) << "grab " << i;
    }
    EXPECT_GT(frames.skipped(), 0);
    EXPECT_FALSE(encoder.finish());
    EXPECT_EQ(encoder.picturesEncoded(), frames.grabbed());
}
