// A capture killed with SIGKILL: after a relaunch its video plays, or it is gone; never a broken
// file. The capture runs in a helper process of its own.
#include "video/kept_videos.h"
#include "video/video_capture.h"
#include "support/temp_dir.h"
#include "video_probe.h"
#include "support/patience.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

using namespace sorv;
using namespace sorv::test;

namespace {
// Starts the helper, waits until it records and until `fragments` whole fragments of its capture
// are on disk, and kills it.
void recordAndKill(const QString& folder, const QUuid& sketch, int fragments)
{
    QProcess helper;
    helper.start(QStringLiteral(SORV_VIDEO_KILL_HELPER), {folder, sketch.toString(QUuid::WithoutBraces)});
    ASSERT_TRUE(helper.waitForStarted(10000));
    // The event log's lines (FFmpeg's among them) share the helper's output: its own word is the
    // first line that is not one of them.
    QByteArray said;
    while (said.isEmpty() || said.startsWith("\xE2\x8F\xB1")) {
        if (!helper.canReadLine())
            ASSERT_TRUE(helper.waitForReadyRead(kPatienceMs)) << "the helper said nothing";
        else
            said = helper.readLine().trimmed();
    }
    ASSERT_EQ(said, "recording");
    const QString capture = KeptVideos::capturePath(folder, sketch);
    ASSERT_TRUE(QTest::qWaitFor([&] { return wholeFragments(capture) >= fragments; }, kPatienceMs))
        << "the capture holds " << wholeFragments(capture) << " whole fragments";
    helper.kill(); // SIGKILL
    helper.waitForFinished(10000);
    ASSERT_EQ(helper.exitStatus(), QProcess::CrashExit);
}
} // namespace

TEST(VideoCaptureKilled, AKilledCapturePlaysAfterARelaunchOrIsGone)
{
    // Killed once two seconds (two fragments) are on disk, the capture must play; killed at once,
    // it may be gone.
    struct Case {
        int fragments;
        bool mustPlay;
    };
    for (const Case& c : {Case{2, true}, Case{0, false}}) {
        SCOPED_TRACE(c.fragments);
        TempDir dir;
        const QString folder = dir.file("VideoKept");
        const QUuid sketch = QUuid::createUuid();
        recordAndKill(folder, sketch, c.fragments);
        ASSERT_FALSE(HasFatalFailure());

        VideoCapture::Services s;
        s.keptFolder = folder;
        VideoCapture relaunched(std::move(s));
        relaunched.restoreKept({sketch});
        // The rebuild runs on the capture's worker: wait until its outcome is taken.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !relaunched.restoringKept(); }, kPatienceMs));
        EXPECT_FALSE(QFileInfo::exists(KeptVideos::capturePath(folder, sketch)));
        const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        if (!relaunched.kept()) {
            EXPECT_FALSE(c.mustPlay) << "a capture of two whole fragments must survive";
            EXPECT_TRUE(left.isEmpty()) << left.join(", ").toStdString();
            continue;
        }
        EXPECT_EQ(left, QStringList{KeptVideos::fileName(sketch, KeptKind::raw)});
        EXPECT_FALSE(relaunched.kept()->cropped);
        EXPECT_EQ(relaunched.lastError(), "the last video's crop didn't finish");
        const VideoProbe probe = probeVideo(relaunched.kept()->path);
        EXPECT_EQ(probe.videoCodec, "h264");
        EXPECT_EQ(probe.width, 320);
        EXPECT_GT(probe.pictures, 0);
        if (c.mustPlay) {
            EXPECT_GT(probe.duration, 0.9);
        }
    }
}
