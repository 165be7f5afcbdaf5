// The crop of a recording, on real files that FFmpeg's own tool makes: the picture moved and cut,
// the sound copied (or encoded again where it would pass full scale), a steady rate, and the
// failures.
#include "platform/small_filesystem.h"
#include "video/ffmpeg_video_cropper.h"
#include "video/sound_within_full_scale.h"
#include "support/temp_dir.h"
#include "video_probe.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cmath>
#include <new>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace sorv;
using namespace sorv::test;

namespace {

void ffmpeg(const QStringList& arguments)
{
    QProcess p;
    p.start("ffmpeg", QStringList{"-v", "error", "-y"} + arguments);
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

constexpr const char* kTone = "sine=frequency=440:sample_rate=48000";

// 2 s at 30 pictures a second, 320 × 200: a red band over the top 10 rows, blue below, and the
// sound of FFmpeg's source `sound` (a 440 Hz tone unless told), in AAC; written in fragments like
// the recorder's.
void makeRecording(const QString& path, const QString& sound = kTone)
{
    ffmpeg({"-f",   "lavfi",   "-i",        "color=c=blue:size=320x200:rate=30",
            "-f",   "lavfi",   "-i",        sound,
            "-t",   "2",       "-vf",       "drawbox=x=0:y=0:w=320:h=10:color=red:t=fill",
            "-c:v", "libx264", "-g",        "30",
            "-c:a", "aac",     "-movflags", "frag_keyframe+empty_moov+default_base_moof",
            path});
}

// The first picture's top-left pixel, as RGB.
QByteArray firstPixel(const QString& path)
{
    QProcess p;
    p.start("ffmpeg", {"-v", "error", "-i", path, "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    p.waitForFinished(60000);
    return p.readAllStandardOutput().left(3);
}

// A checksum of the file's sound as stored (not decoded).
QByteArray soundPackets(const QString& path)
{
    QProcess p;
    p.start("ffmpeg", {"-v", "error", "-i", path, "-map", "0:a:0", "-c", "copy", "-f", "md5", "-"});
    p.waitForFinished(60000);
    return p.readAllStandardOutput().trimmed();
}

// The process's data (its heap and private mappings), as the kernel counts it against RLIMIT_DATA.
long long currentDataBytes()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmData:"))
            return line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}

} // namespace

TEST(VideoCrop, CutsTheRectangleOutAtASteadyRateAndCopiesTheSound)
{
    TempDir dir;
    const QString raw = dir.file("raw.mp4");
    makeRecording(raw);
    ASSERT_FALSE(HasFatalFailure());
    std::vector<double> progress;
    // 10.5 points down in a window of 320 × 200 points: rows 10 … 191, made even.
    const VideoCropOutcome first =
        cropVideo(raw, {QRectF(0, 10, 320, 181), 320, 200}, dir.path(), [&](double p) { progress.push_back(p); });
    ASSERT_FALSE(first.error) << first.error->description().toStdString();
    ASSERT_TRUE(first.path);
    EXPECT_TRUE(QFileInfo(*first.path).fileName().startsWith("sorv-video-"));
    const VideoProbe p = probeVideo(*first.path);
    EXPECT_EQ(p.videoCodec, "h264");
    EXPECT_EQ(p.audioCodec, "aac");
    EXPECT_EQ(p.width, 320);
    EXPECT_EQ(p.height, 180);
    EXPECT_NEAR(p.duration, 2.0, 0.1);
    EXPECT_NEAR(p.frameRate, 30, 0.01);
    EXPECT_NEAR(p.pictures, 60, 1);
    EXPECT_GT(toneShare(decodeSound(*first.path), 440), 0.9);
    EXPECT_EQ(soundPackets(*first.path), soundPackets(raw)) << "the sound is copied, not encoded again";
    // The red band is cut away: the corner is blue.
    const QByteArray pixel = firstPixel(*first.path);
    ASSERT_EQ(pixel.size(), 3);
    EXPECT_LT(quint8(pixel[0]), 60);
    EXPECT_GT(quint8(pixel[2]), 180);
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), 1.0);

    // Each crop writes a file of its own.
    const VideoCropOutcome second = cropVideo(raw, {QRectF(0, 0, 1, 1), 1, 1}, dir.path(), {});
    ASSERT_TRUE(second.path);
    EXPECT_NE(*second.path, *first.path);
    EXPECT_EQ(probeVideo(*second.path).height, 200);
}

// Loud playback as the encoder hands it to AAC, 2 dB under full scale: a bass note on each side
// with a burst of noise (a drum hit) four times a second. AAC spreads each hit's noise over its
// block and rings past the input's peaks, so the recording decodes well past full scale.
constexpr const char* kLoudPlayback =
    "aevalsrc=exprs='0.794*clip(0.6*sin(2*PI*55*t)+1.2*(random(0)-0.5)*lt(mod(t\\,0.25)\\,0.04)\\,-1\\,1)"
    "|0.794*clip(0.6*sin(2*PI*82*t)+1.2*(random(1)-0.5)*lt(mod(t\\,0.25)\\,0.04)\\,-1\\,1)':s=48000";

// The highest sample and how many samples pass full scale.
std::pair<float, int> peakAndOver(const std::vector<float>& samples)
{
    float peak = 0;
    int over = 0;
    for (float v : samples) {
        peak = std::max(peak, std::fabs(v));
        over += std::fabs(v) > 1.0f;
    }
    return {peak, over};
}

// What a player hears of the video never passes full scale: a recording whose AAC rings past it
// has its sound encoded again, turned down only around the loud places, and still as long and
// in step with the pictures.
TEST(VideoCrop, TheSoundDecodesWithinFullScale)
{
    TempDir dir;
    const QString raw = dir.file("raw.mp4");
    makeRecording(raw, kLoudPlayback);
    ASSERT_FALSE(HasFatalFailure());
    const auto [rawPeak, rawOver] = peakAndOver(decodeSound(raw, 2));
    ASSERT_GT(rawOver, 0) << "the fixture no longer goes past full scale (peak " << rawPeak << ")";

    const VideoCropOutcome outcome = cropVideo(raw, {QRectF(0, 0, 320, 200), 320, 200}, dir.path(), {});
    ASSERT_FALSE(outcome.error) << outcome.error->description().toStdString();
    const std::vector<float> heard = decodeSound(*outcome.path, 2);
    const auto [peak, over] = peakAndOver(heard);
    EXPECT_EQ(over, 0) << "peak " << peak << " (the recording's " << rawPeak << ")";
    EXPECT_LE(peak, kRefittedSoundPeak);
    EXPECT_GT(peak, 0.5f) << "still loud";
    EXPECT_EQ(heard.size(), decodeSound(raw, 2).size()) << "as long as the recording, sample for sample";
    const VideoProbe probe = probeVideo(*outcome.path);
    EXPECT_EQ(probe.audioCodec, "aac");
    EXPECT_NEAR(probe.duration, 2.0, 0.1);
    EXPECT_NEAR(probe.pictures, 60, 1);
}

// The sound check reads the recording in pieces: a long capture's decoded sound (gigabytes for
// two hours) is never held whole. 16 s of loud sound decode to 6 MB (and the whole check once
// held several times that); it runs in a child process allowed 8 MB beyond what it already has.
TEST(VideoCrop, TheSoundCheckHoldsOnlyPiecesOfALongRecording)
{
    TempDir dir;
    ffmpeg({"-f", "lavfi", "-i", kLoudPlayback, "-t", "2", "-c:a", "pcm_f32le", dir.file("loud.wav")});
    ffmpeg({"-stream_loop", "7", "-i", dir.file("loud.wav"), "-c:a", "aac", dir.file("long.m4a")});
    ASSERT_FALSE(HasFatalFailure());
    constexpr rlim_t kBeyondNow = 8 << 20;

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int outcome = 3;
        try {
            const rlim_t data = rlim_t(currentDataBytes()) + kBeyondNow;
            const struct rlimit limit{data, data};
            if (::setrlimit(RLIMIT_DATA, &limit) == 0) {
                const auto fitted = fitSoundWithinFullScale(dir.file("long.m4a"), 128000);
                outcome = std::holds_alternative<RefittedSound>(fitted) ? 0 : 1;
            }
        } catch (const std::bad_alloc&) {
            outcome = 2;
        }
        ::_exit(outcome);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the check ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: it failed, 2: out of memory, 3: no limit could be set";
}

TEST(VideoCrop, FailuresSayWhy)
{
    TempDir dir;
    const QString sound = dir.file("sound.m4a");
    ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-t", "1", "-c:a", "aac", sound});
    ASSERT_FALSE(HasFatalFailure());
    VideoCropOutcome outcome = cropVideo(sound, {QRectF(0, 0, 1, 1), 1, 1}, dir.path(), {});
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->description(), "Video export failed: no video track");
    EXPECT_TRUE(QDir(dir.path()).entryList({"sorv-video-*"}, QDir::Files).isEmpty());

    const QString raw = dir.file("raw.mp4");
    makeRecording(raw);
    ASSERT_FALSE(HasFatalFailure());
    outcome = cropVideo(raw, {QRectF(0, 0, qQNaN(), 10), 320, 200}, dir.path(), {});
    ASSERT_TRUE(outcome.error);
    EXPECT_TRUE(outcome.error->description().startsWith("Video export failed: "));

    // A file that isn't a recording: the media library's own text.
    writeFile(dir.file("garbage.mp4"), QByteArray(2048, 'x'));
    outcome = cropVideo(dir.file("garbage.mp4"), {QRectF(0, 0, 1, 1), 1, 1}, dir.path(), {});
    ASSERT_TRUE(outcome.error);
    EXPECT_FALSE(outcome.error->description().isEmpty());
}

TEST(VideoCrop, AFullDiskFailsTheCropAndLeavesNoPartialOutput)
{
    TempDir dir;
    const QString raw = dir.file("raw.mp4");
    makeRecording(raw);
    ASSERT_FALSE(HasFatalFailure());
    // Room for the start of the output, never for 2 s of copied sound.
    SmallFilesystem disk(16);
    if (!disk.ok())
        GTEST_SKIP() << disk.reason().toStdString();
    const VideoCropOutcome outcome = cropVideo(raw, {QRectF(0, 0, 320, 200), 320, 200}, disk.path(), {});
    ASSERT_TRUE(outcome.error);
    EXPECT_FALSE(outcome.path);
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
}
