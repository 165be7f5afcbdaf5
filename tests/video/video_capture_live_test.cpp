// A real capture: an animated window and the engine playing a tone on the JACK dummy server,
// recorded for 3 s or more, cropped and copied into a temporary Videos folder; FFmpeg's tools check the
// capture and its crop.
#include "animated_window.h"
#include "audio/sorv_audio_engine.h"
#include "event_wait.h"
#include "platform/realtime/audio_tap.h"
#include "support/live_jack.h"
#include "support/temp_dir.h"
#include "video/ffmpeg_video_cropper.h"
#include "video/video_capture.h"
#include "video/videos_folder.h"
#include "video_probe.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>

using namespace sorv;
using namespace sorv::test;

using VideoCaptureLive = LiveJackTest;

TEST_F(VideoCaptureLive, ThreeSecondsOfAnAnimatedWindowWithAToneBecomeACroppedVideoInTheVideosFolder)
{
    auto tap = std::make_unique<AudioTap>();
    SorvAudioEngine engine(nullptr);
    engine.setOutputTap(tap.get());
    const std::string name = startEngine(engine, "sorv-video");
    ASSERT_FALSE(name.empty()) << "the engine did not run";
    auto client = playInto(name, kPeriodTone, 0.4f);
    ASSERT_TRUE(client);
    engine.setIsMonitoring(true);

    AnimatedWindow window(1280, 800);
    ASSERT_TRUE(window.window());
    TempDir dir;
    VideoProbe raw;
    ToneCoverage rawTone;
    double cropSeconds = 0;
    VideoCapture::Services s;
    auto recorder = std::make_unique<WindowScreenRecorder>(window.frames(), tap.get());
    WindowScreenRecorder* windowRecorder = recorder.get();
    s.recorder = std::move(recorder);
    s.crop = [&](const QString& path, const VideoCropRequest& request, const QString& folder,
                 const std::function<void(double)>& progress) {
        raw = probeVideo(path);
        if (qEnvironmentVariableIsSet("SORV_VIDEO_KEEP"))
            QFile::copy(path, qEnvironmentVariable("SORV_VIDEO_KEEP"));
        rawTone = toneCoverage(decodeSound(path), kPeriodTone);
        QElapsedTimer clock;
        clock.start();
        VideoCropOutcome outcome = cropVideo(path, request, folder, progress);
        cropSeconds = double(clock.nsecsElapsed()) / 1e9;
        return outcome;
    };
    const QString videos = dir.file("Videos");
    s.saveToVideosFolder = [&](const QString& path, const QString& title) { return VideosFolder::save(path, title, videos); };
    s.sketchTitle = [](const QUuid&) { return QStringLiteral("Tone test"); };
    s.keptFolder = dir.file("VideoKept");
    VideoCapture capture(std::move(s));

    std::optional<std::optional<CaptureError>> started;
    QElapsedTimer sinceStart, recording;
    sinceStart.start();
    capture.start(QUuid::createUuid(), [&](std::optional<CaptureError> e) {
        recording.start();
        started = e;
    });
    ASSERT_TRUE(waitUntil([&] { return started.has_value(); }, 30000));
    ASSERT_FALSE(*started) << started->value().description().toStdString();
    // At least 3 s, and on until the recorder has taken enough pictures to judge them by (a busy
    // machine takes fewer in a second).
    ASSERT_TRUE(waitUntil([&] { return recording.elapsed() >= 3000 && windowRecorder->picturesGrabbed() >= 60; },
                          60000))
        << windowRecorder->picturesGrabbed() << " pictures";
    // The capture's file lasts from before the start was confirmed to after the stop was asked.
    const double seconds = double(recording.nsecsElapsed()) / 1e9;
    double stoppedBy = 0;
    bool stopped = false;
    std::vector<double> progress;
    QObject::connect(&capture, &VideoCapture::progressChanged, [&] {
        if (capture.progress())
            progress.push_back(*capture.progress());
    });
    // The window less a 40-point band at the top and bottom.
    capture.stop(true, QRectF(0, 40, 1280, 720), 1280, 800, [&] {
        stoppedBy = double(sinceStart.nsecsElapsed()) / 1e9;
        stopped = true;
    });
    ASSERT_TRUE(waitUntil([&] { return stopped; }, 90000));
    ASSERT_FALSE(capture.lastError()) << capture.lastError()->toStdString();

    std::printf("video_capture_1280x800_pictures: %d\nvideo_capture_1280x800_skipped: %d\n",
                windowRecorder->picturesGrabbed(), windowRecorder->ticksSkipped());
    std::printf("video_crop_1280x720: %.2f s\nvideo_capture_sounding: %.2f\nvideo_capture_tone_coverage: %.2f\n",
                cropSeconds, rawTone.sounding, rawTone.tonal);

    EXPECT_EQ(raw.videoCodec, "h264");
    EXPECT_EQ(raw.audioCodec, "aac");
    EXPECT_EQ(raw.width, 1280);
    EXPECT_EQ(raw.height, 800);
    EXPECT_GT(raw.duration, seconds - 0.1);
    EXPECT_LT(raw.duration, stoppedBy + 0.1);
    EXPECT_GT(raw.distinctPictures, 30) << "the picture changes between frames";
    EXPECT_GT(rawTone.sounding, 0.5) << "the tone is audible";
    EXPECT_GT(rawTone.tonal, 0.9) << "wherever there is sound, it is the tone";

    // Saved: the file went to the Videos folder under the sketch's title; the kept copy is gone.
    EXPECT_FALSE(capture.kept());
    ASSERT_TRUE(capture.exportedPath());
    EXPECT_EQ(QDir(videos).entryList(QDir::Files), QStringList{"Tone test.mp4"});
    for (const QString& path : {*capture.exportedPath(), videos + "/Tone test.mp4"}) {
        SCOPED_TRACE(path.toStdString());
        const VideoProbe cropped = probeVideo(path);
        EXPECT_EQ(cropped.videoCodec, "h264");
        EXPECT_EQ(cropped.audioCodec, "aac");
        EXPECT_EQ(cropped.width, 1280);
        EXPECT_EQ(cropped.height, 720);
        EXPECT_NEAR(cropped.duration, raw.duration, 0.1);
        // A steady rate: the recording's own, rounded, and never below 24 (a loaded machine grabs
        // fewer pictures than it asks for).
        EXPECT_EQ(cropped.frameRate, std::max(24.0, std::round(raw.frameRate)));
        // Every slot from the first picture to the last holds one (the first comes when the first
        // grab did, later on a busy machine).
        EXPECT_NEAR(cropped.pictures, cropped.pictureSeconds * cropped.frameRate, 1);
        EXPECT_GT(cropped.distinctPictures, 30);
        const ToneCoverage tone = toneCoverage(decodeSound(path), kPeriodTone);
        EXPECT_GT(tone.sounding, 0.5);
        EXPECT_GT(tone.tonal, 0.9);
    }
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(capture.notice()->line, "SAVED TO VIDEOS");
}
