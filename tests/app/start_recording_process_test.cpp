#include "support/sorv_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace sorv;

namespace {

int sketchCount(const test::SorvProcess& sorv)
{
    return int(QDir(sorv.sketchesPath()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// The opened sketch's arm ends in a take once the audio runs, or, without an audio device, in the
// arm's timeout after its poll.
int armsSettled(const test::SorvProcess& sorv)
{
    return sorv.eventCount("detail.intent.arm") + sorv.eventCount("detail.intent.arm.timeout");
}

bool waitForArms(test::SorvProcess& sorv, int count)
{
    for (int i = 0; i < 300 && armsSettled(sorv) < count; ++i)
        sorv.waitForEvent("detail.intent.arm", count + 1, 100); // reads the log for a moment
    return armsSettled(sorv) >= count;
}

} // namespace

TEST(StartRecording, RunningInstanceOpensOneArmedSketch)
{
    test::TempDir dir;
    test::SorvProcess sorv(dir.path());
    ASSERT_TRUE(sorv.start()) << sorv.log().toStdString();
    // The library's first appearance opens a new sketch of its own in an empty store.
    EXPECT_EQ(sketchCount(sorv), 1);

    EXPECT_EQ(sorv.runOnce({"--start-recording"}), 0);
    ASSERT_TRUE(waitForArms(sorv, 1)) << sorv.log().toStdString();
    const bool firstTookATake = sorv.eventCount("detail.intent.arm") > 0;
    EXPECT_EQ(sorv.eventCount("intent.startRecording"), 1);
    EXPECT_EQ(sorv.eventCount("intent.consume"), 1);
    // The first sketch, left empty, is gone.
    EXPECT_EQ(sketchCount(sorv), 1);

    // A plain second launch only brings the running one forward; a second request leaves the
    // first sketch (kept with its take, or gone when its arm timed out empty) for a new armed one.
    EXPECT_EQ(sorv.runOnce({}), 0);
    EXPECT_EQ(sorv.runOnce({"--start-recording"}), 0);
    ASSERT_TRUE(waitForArms(sorv, 2));
    EXPECT_EQ(sorv.eventCount("intent.consume"), 2);
    EXPECT_EQ(sketchCount(sorv), firstTookATake ? 2 : 1) << sorv.log().toStdString();
    EXPECT_EQ(sorv.terminate(), 0) << sorv.log().toStdString();
}

TEST(StartRecording, ColdStartArmsAndAStaleSocketDoesNotBlockIt)
{
    test::TempDir dir;
    test::SorvProcess sorv(dir.path());
    ASSERT_TRUE(test::leaveDeadSocket(sorv.socketPath()));
    ASSERT_TRUE(sorv.start({"--start-recording"})) << sorv.log().toStdString();
    ASSERT_TRUE(waitForArms(sorv, 1)) << sorv.log().toStdString();
    EXPECT_EQ(sorv.eventCount("intent.consume"), 1);
    EXPECT_EQ(sorv.eventCount("app.singleInstance.unavailable"), 0);
    EXPECT_EQ(sketchCount(sorv), 1);

    // The replaced socket serves later launches.
    EXPECT_EQ(sorv.runOnce({"--start-recording"}), 0);
    ASSERT_TRUE(waitForArms(sorv, 2));
    EXPECT_EQ(sorv.terminate(), 0);
}

TEST(StartRecording, ALaunchThatFindsTheStoreHeldNeverOpensIt)
{
    // Another process holds the store (a Sorv whose socket is gone, say): this launch knocks on
    // the socket for a while, then ends without reading or writing a sketch.
    test::TempDir dir;
    test::SorvProcess sorv(dir.path());
    ASSERT_TRUE(QDir().mkpath(sorv.sketchesPath()));
    const int fd =
        ::open(QFile::encodeName(sorv.sketchesPath() + "/.sorv.lock").constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(sorv.runOnce({}, 30000), 1);
    EXPECT_EQ(sketchCount(sorv), 0);
    ::close(fd);
}

TEST(StartRecording, VersionAndHelpStartNothing)
{
    test::TempDir dir;
    test::SorvProcess sorv(dir.path());
    QProcess once;
    once.setProcessEnvironment(sorv.environment());
    once.start(test::SorvProcess::program(), {"--version"});
    ASSERT_TRUE(once.waitForFinished(20000));
    EXPECT_EQ(once.exitCode(), 0);
    EXPECT_EQ(once.readAllStandardOutput(), QByteArray("sorv 1.3.0\n"));
    EXPECT_FALSE(QFile::exists(sorv.socketPath()));
}
