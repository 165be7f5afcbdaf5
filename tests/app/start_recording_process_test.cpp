#include "support/sorv_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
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

// The library makes its first sketch once the list has loaded, a moment after the window shows.
bool waitForSketchCount(test::SorvProcess& sorv, int count)
{
    if (!sorv.waitForEvent("store.loaded"))
        return false;
    for (int i = 0; i < 300 && sketchCount(sorv) != count; ++i)
        sorv.waitForEvent("detail.intent.arm", 1000, 100); // reads the log for a moment
    return sketchCount(sorv) == count;
}

bool waitForArms(test::SorvProcess& sorv, int count)
{
    for (int i = 0; i < 300 && armsSettled(sorv) < count; ++i)
        sorv.waitForEvent("detail.intent.arm", count + 1, 100); // reads the log for a moment
    return armsSettled(sorv) >= count;
}

// Something other than Sorv listening on its socket: it takes one connection, reads the request
// and answers `answer`, closes at once (`answer` empty, `silent` false), or says nothing and keeps
// the connection open until it is destroyed.
class OddListener {
public:
    OddListener(const QString& path, QByteArray answer, bool silent)
    {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray native = QFile::encodeName(path);
        std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
        listening_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(fd_, 4) == 0;
        thread_ = std::thread([this, answer, silent] {
            pollfd incoming{fd_, POLLIN, 0};
            if (::poll(&incoming, 1, 20000) != 1)
                return;
            client_ = ::accept(fd_, nullptr, nullptr);
            char request[128];
            (void)::recv(client_, request, sizeof request, 0);
            if (!answer.isEmpty())
                (void)::send(client_, answer.constData(), size_t(answer.size()), MSG_NOSIGNAL);
            if (!silent) {
                ::close(client_);
                client_ = -1;
            }
        });
    }
    ~OddListener()
    {
        thread_.join();
        if (client_ >= 0)
            ::close(client_);
        ::close(fd_);
    }
    bool listening() const { return listening_; }

private:
    int fd_ = -1;
    int client_ = -1;
    bool listening_ = false;
    std::thread thread_;
};

} // namespace

TEST(StartRecording, RunningInstanceOpensOneArmedSketch)
{
    test::TempDir dir;
    test::SorvProcess sorv(dir.path());
    ASSERT_TRUE(sorv.start()) << sorv.log().toStdString();
    // The library's first appearance opens a new sketch of its own in an empty store.
    EXPECT_TRUE(waitForSketchCount(sorv, 1)) << sketchCount(sorv);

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
    // The launcher found no one to hand over to and became the app (same process).
    EXPECT_TRUE(QFileInfo(QString("/proc/%1/exe").arg(sorv.pid())).symLinkTarget().endsWith("/libexec/sorv/sorv"));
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

TEST(StartRecording, ASocketThatDoesNotTakeTheRequestIsAClearError)
{
    const struct {
        const char* name;
        QByteArray answer;
        bool silent;
    } cases[] = {
        {"wrong answer", "no\n", false},
        {"closed at once", {}, false},
        {"half an answer", "o", false},
        {"no answer", {}, true},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        test::SorvProcess sorv(dir.path());
        OddListener listener(sorv.socketPath(), c.answer, c.silent);
        ASSERT_TRUE(listener.listening());
        QProcess once;
        once.setProcessEnvironment(sorv.environment());
        once.start(test::SorvProcess::program(), {"--start-recording"});
        ASSERT_TRUE(once.waitForFinished(20000)) << c.name;
        EXPECT_EQ(once.exitCode(), 1) << c.name;
        EXPECT_TRUE(once.readAllStandardError().contains("did not take the request")) << c.name;
        // Nothing of Sorv started.
        EXPECT_FALSE(QFile::exists(sorv.sketchesPath())) << c.name;
    }
}

TEST(StartRecording, ALauncherWithoutTheAppBesideItSaysSo)
{
    test::TempDir dir;
    test::SorvProcess sorv(dir.path());
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/bin"));
    const QString launcher = dir.path() + "/bin/sorv";
    ASSERT_TRUE(QFile::copy(test::SorvProcess::program(), launcher));
    QProcess once;
    once.setProcessEnvironment(sorv.environment());
    once.start(launcher, {"--start-recording"});
    ASSERT_TRUE(once.waitForFinished(20000));
    EXPECT_EQ(once.exitCode(), 1);
    const QByteArray error = once.readAllStandardError();
    EXPECT_TRUE(error.contains("cannot start Sorv") && error.contains("/libexec/sorv/sorv")) << error.constData();
}

TEST(StartRecording, TheLauncherFindsTheRunningSorvWhereverItListens)
{
    // Without a runtime folder of its own in the environment (none set, or one naming a file) the
    // app listens in the folder it falls back to; the launcher finds it there by itself, so it
    // hands over without starting the app, which this copy of it has no way to start.
    const struct {
        const char* what;
        bool fileAsRuntimeFolder; // else the variable is unset
    } cases[] = {{"unset", false}, {"a file", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        test::SorvProcess sorv(dir.path());
        ASSERT_TRUE(QDir().mkpath(dir.file("tmp")));
        sorv.setEnvironment("TMPDIR", dir.file("tmp"));
        sorv.setEnvironment("XDG_CACHE_HOME", dir.file("cache"));
        if (c.fileAsRuntimeFolder) {
            ASSERT_TRUE(test::writeFile(dir.file("run-file"), "not a folder"));
            sorv.setEnvironment("XDG_RUNTIME_DIR", dir.file("run-file"));
        } else {
            sorv.setEnvironment("XDG_RUNTIME_DIR", QString());
        }
        ASSERT_TRUE(sorv.start()) << sorv.log().toStdString();
        EXPECT_EQ(sorv.eventCount("app.singleInstance.unavailable"), 0) << sorv.log().toStdString();

        ASSERT_TRUE(QDir().mkpath(dir.file("bin")));
        const QString launcher = dir.file("bin/sorv");
        ASSERT_TRUE(QFile::copy(test::SorvProcess::program(), launcher));
        for (const QStringList& arguments : {QStringList{"--start-recording"}, QStringList{}}) {
            QProcess once;
            once.setProcessEnvironment(sorv.environment());
            once.setWorkingDirectory(dir.path());
            once.start(launcher, arguments);
            ASSERT_TRUE(once.waitForFinished(30000));
            EXPECT_EQ(once.exitCode(), 0) << arguments.join(' ').toStdString() << ": "
                                          << once.readAllStandardError().toStdString();
        }
        EXPECT_TRUE(sorv.waitForEvent("intent.consume")) << "the request was lost: " << sorv.log().toStdString();
        EXPECT_FALSE(QFileInfo::exists(dir.file("sorv.socket"))) << "never in the working folder";
        EXPECT_EQ(sorv.terminate(), 0);
    }
}
