// The program launched and quit among files and sockets something else left in its way: lock
// files that are folders or FIFOs, a library it can't write, junk or a stranger at its socket, a
// runtime folder another user took, a running Sorv that hangs. Each launch reaches its window (or
// ends with a clear word) and each quit ends, within a generous ceiling.
#include "support/child_ends_with_parent.h"
#include "support/fifo_watchdog.h"
#include "support/patience.h"
#include "support/sorv_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace sorv;

namespace {

// The processes (but this one) whose environment holds `entry` ("NAME=value").
QStringList processesWithEnvironment(const QByteArray& entry)
{
    QStringList found;
    for (const QString& pid : QDir("/proc").entryList({"[0-9]*"}, QDir::Dirs)) {
        if (pid.toLongLong() == ::getpid())
            continue;
        QFile environ("/proc/" + pid + "/environ");
        if (environ.open(QIODevice::ReadOnly) && environ.readAll().split('\0').contains(entry))
            found << pid;
    }
    return found;
}

struct Blocker {
    const char* what;
    std::function<bool(const QString&)> put;
};

const Blocker kBlockers[] = {
    {"a folder", [](const QString& p) { return QDir().mkpath(p + "/inside"); }},
    {"a FIFO", [](const QString& p) { return test::makeFifo(p); }},
};

// A program that listens on `path` and answers "ok\n" to the first request, as `uid` when given
// (the socket is bound first, so it may lie in a folder only this process can write).
class Stranger {
public:
    Stranger(const QString& path, std::optional<uid_t> uid)
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray native = QFile::encodeName(path);
        std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            return;
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        const pid_t parent = ::getpid();
        child_ = test::forkEndingWithCaller();
        if (child_ == 0) {
            if (uid && ::setuid(*uid) != 0)
                ::_exit(1);
            // Asked again after the change of user, which clears it: it ends with the test.
            if (uid)
                test::endWithParent(parent);
            // The peer's credentials are the listener's as it starts listening.
            if (::listen(fd, 4) != 0)
                ::_exit(1);
            (void)!::write(ready[1], "1", 1);
            pollfd incoming{fd, POLLIN, 0};
            if (::poll(&incoming, 1, 60000) != 1)
                ::_exit(0);
            const int client = ::accept(fd, nullptr, nullptr);
            char buffer[80];
            if (::read(client, buffer, sizeof buffer) <= 0)
                ::_exit(0);
            (void)!::write(client, "ok\n", 3);
            ::_exit(2); // 2: it took a request
        }
        ::close(fd);
        char byte = 0;
        listening_ = child_ > 0 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        ::close(ready[1]);
    }
    ~Stranger()
    {
        if (child_ > 0 && !reaped_) {
            ::kill(child_, SIGKILL);
            ::waitpid(child_, nullptr, 0);
        }
    }
    bool listening() const { return listening_; }
    // True when it took a request (it ends then).
    bool tookARequest()
    {
        int status = 0;
        if (child_ <= 0 || ::waitpid(child_, &status, WNOHANG) != child_)
            return false;
        reaped_ = true;
        return WIFEXITED(status) && WEXITSTATUS(status) == 2;
    }

private:
    pid_t child_ = -1;
    bool listening_ = false;
    bool reaped_ = false;
};

constexpr uid_t kNobody = 65534;

} // namespace

TEST(HostileLaunch, LockFilesThatAreFoldersOrFifosNeitherHangTheLaunchNorTheQuit)
{
    // The user's settings are written at launch, the family's defaults as the window goes (the
    // effect chain shared with the sibling apps).
    const struct {
        const char* where;
        const char* variable;
        const char* file;
    } places[] = {
        {"the user's settings", "XDG_CONFIG_HOME", "/Sorv/Sorv.ini.lock"},
        {"the family's defaults", "XDG_DATA_HOME", "/pellimar-family/defaults.ini.lock"},
    };
    for (const auto& place : places) {
        for (const Blocker& blocker : kBlockers) {
            SCOPED_TRACE(std::string(place.where) + ": " + blocker.what);
            test::TempDir dir;
            test::SorvProcess sorv(dir.path());
            const QString lock = sorv.environment().value(place.variable) + place.file;
            ASSERT_TRUE(QDir().mkpath(QFileInfo(lock).path()));
            ASSERT_TRUE(blocker.put(lock));
            ASSERT_TRUE(sorv.start()) << "no window: " << sorv.log().toStdString();
            // The new sketch opens once the (empty) library's list is in.
            ASSERT_TRUE(sorv.waitForEvent("detail.task.done")) << sorv.log().toStdString();
            EXPECT_EQ(sorv.terminate(30000), 0) << "the quit hung: " << sorv.log().toStdString();
            EXPECT_EQ(sorv.eventCount("app.quit"), 1);
            EXPECT_GE(sorv.eventCount("settings.refused"), 1) << sorv.log().toStdString();
            EXPECT_TRUE(QFileInfo::exists(lock)) << "left as it is";
        }
    }
}

TEST(HostileLaunch, ALibraryThatCantBeWrittenIsSaidAndNothingIsArmed)
{
    // The documents folder is a file: no library folder can be made under it.
    test::TempDir dir;
    test::SorvProcess sorv(dir.path());
    const QString documents = dir.file("docs-file");
    ASSERT_TRUE(test::writeFile(documents, "not a folder"));
    sorv.setEnvironment("SORV_DOCUMENTS_DIR", documents);
    ASSERT_TRUE(sorv.start({"--start-recording"})) << sorv.log().toStdString();
    EXPECT_EQ(sorv.eventCount("store.unwritable"), 1) << sorv.log().toStdString();
    EXPECT_TRUE(sorv.waitForEvent("intent.consume")) << sorv.log().toStdString();
    EXPECT_TRUE(sorv.waitForEvent("library.create.fail")) << sorv.log().toStdString();
    EXPECT_EQ(sorv.terminate(), 0);
    EXPECT_EQ(sorv.eventCount("detail.intent.arm"), 0) << sorv.log().toStdString();
    EXPECT_EQ(sorv.eventCount("engine.rec.first"), 0) << "a take recorded into nowhere";
    EXPECT_EQ(sorv.eventCount("take.save.ERR"), 0) << sorv.log().toStdString();
}

TEST(HostileLaunch, JunkAtTheSocketIsMovedAsideAndHandOverWorks)
{
    const struct {
        const char* what;
        std::function<bool(const QString&, const QString&)> put; // socket path, a scratch folder
    } junk[] = {
        {"a file", [](const QString& p, const QString&) { return test::writeFile(p, "the user's own"); }},
        {"a folder", [](const QString& p, const QString&) { return QDir().mkpath(p + "/inside"); }},
        {"a FIFO", [](const QString& p, const QString&) { return test::makeFifo(p); }},
        {"a link to nowhere", [](const QString& p, const QString& s) { return QFile::link(s + "/nowhere", p); }},
    };
    for (const auto& j : junk) {
        SCOPED_TRACE(j.what);
        test::TempDir dir;
        test::SorvProcess sorv(dir.path());
        ASSERT_TRUE(j.put(sorv.socketPath(), dir.path()));
        ASSERT_TRUE(sorv.start()) << sorv.log().toStdString();
        EXPECT_EQ(sorv.eventCount("app.singleInstance.unavailable"), 0) << sorv.log().toStdString();
        EXPECT_EQ(sorv.eventCount("app.singleInstance.movedAside"), 1) << sorv.log().toStdString();
        // Kept, under another name beside the socket.
        const QStringList aside = QDir(QFileInfo(sorv.socketPath()).path()).entryList({"sorv.socket.moved-*"},
                                                                                    QDir::AllEntries | QDir::System);
        EXPECT_EQ(aside.size(), 1);
        EXPECT_EQ(sorv.runOnce({"--start-recording"}), 0);
        EXPECT_TRUE(sorv.waitForEvent("intent.consume")) << "the request was lost: " << sorv.log().toStdString();
        EXPECT_EQ(sorv.terminate(), 0);
    }
}

TEST(HostileLaunch, AHandOverGoesOnlyToThisUsersOwnSorv)
{
    // A link at the socket to another program's socket is not followed: this launch becomes the
    // app. A listener of another user at the socket itself is refused with a clear word.
    {
        SCOPED_TRACE("a link to a listener");
        test::TempDir dir;
        test::SorvProcess sorv(dir.path());
        Stranger stranger(dir.file("elsewhere.socket"), std::nullopt);
        ASSERT_TRUE(stranger.listening());
        ASSERT_TRUE(QFile::link(dir.file("elsewhere.socket"), sorv.socketPath()));
        ASSERT_TRUE(sorv.start({"--start-recording"})) << sorv.log().toStdString();
        EXPECT_TRUE(sorv.waitForEvent("intent.consume")) << sorv.log().toStdString();
        EXPECT_FALSE(stranger.tookARequest());
        EXPECT_EQ(sorv.terminate(), 0);
    }
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's listener needs root to be made";
    {
        SCOPED_TRACE("another user's listener");
        test::TempDir dir;
        test::SorvProcess sorv(dir.path());
        Stranger stranger(sorv.socketPath(), kNobody);
        ASSERT_TRUE(stranger.listening());
        QProcess once;
        once.setProcessEnvironment(sorv.environment());
        once.start(test::SorvProcess::program(), {"--start-recording"});
        ASSERT_TRUE(once.waitForFinished(30000));
        EXPECT_EQ(once.exitCode(), 1);
        const QByteArray said = once.readAllStandardError();
        EXPECT_TRUE(said.contains("another user")) << said.toStdString();
        EXPECT_FALSE(stranger.tookARequest());
        EXPECT_FALSE(QFile::exists(sorv.sketchesPath()));
    }
}

TEST(HostileLaunch, WithoutARuntimeFolderEveryLaunchLooksInTheSamePlace)
{
    // XDG_RUNTIME_DIR unset and Qt's own fallback taken by another user first: the listener and
    // a later launch still meet, and never in the working folder.
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's folder needs root to be made";
    test::TempDir dir;
    test::SorvProcess sorv(dir.path());
    const QString tmp = dir.file("tmp");
    const passwd* user = ::getpwuid(::geteuid());
    ASSERT_TRUE(user);
    const QString taken = tmp + "/runtime-" + QString::fromLocal8Bit(user->pw_name);
    ASSERT_TRUE(QDir().mkpath(taken));
    ASSERT_EQ(::chown(QFile::encodeName(taken).constData(), kNobody, kNobody), 0);
    sorv.setEnvironment("XDG_RUNTIME_DIR", QString());
    sorv.setEnvironment("TMPDIR", tmp);
    ASSERT_TRUE(sorv.start()) << sorv.log().toStdString();
    EXPECT_EQ(sorv.eventCount("app.singleInstance.unavailable"), 0) << sorv.log().toStdString();
    QProcess once;
    once.setProcessEnvironment(sorv.environment());
    once.setWorkingDirectory(dir.path());
    once.start(test::SorvProcess::program(), {"--start-recording"});
    ASSERT_TRUE(once.waitForFinished(30000));
    EXPECT_EQ(once.exitCode(), 0) << once.readAllStandardError().toStdString();
    EXPECT_TRUE(sorv.waitForEvent("intent.consume")) << sorv.log().toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/sorv.socket"));
    EXPECT_FALSE(QFileInfo::exists(tmp + "/sorv.socket")) << "a fixed name in the shared temporary folder";
    EXPECT_EQ(sorv.terminate(), 0);
}

TEST(HostileLaunch, TheLibrarysHoldStandsWhateverIsAtItsLockFile)
{
    // The lock file is a folder (or a link) and the socket is gone: a second launch still finds
    // the library held and ends instead of running a second app on it.
    const Blocker blockers[] = {
        {"a folder", [](const QString& p) { return QDir().mkpath(p + "/inside"); }},
        {"a link", [](const QString& p) { return QFile::link(p + ".elsewhere", p); }},
    };
    for (const Blocker& blocker : blockers) {
        SCOPED_TRACE(blocker.what);
        test::TempDir dir;
        test::SorvProcess sorv(dir.path());
        ASSERT_TRUE(QDir().mkpath(sorv.sketchesPath()));
        ASSERT_TRUE(blocker.put(sorv.sketchesPath() + "/.sorv.lock"));
        ASSERT_TRUE(sorv.start()) << sorv.log().toStdString();
        ASSERT_TRUE(QFile::remove(sorv.socketPath()));
        EXPECT_EQ(sorv.runOnce({}, 60000), 1);
        EXPECT_EQ(sorv.terminate(), 0);
    }
}

TEST(HostileLaunch, ARunningSorvThatHangsIsSaidSoPromptly)
{
    test::TempDir dir;
    test::SorvProcess sorv(dir.path());
    ASSERT_TRUE(sorv.start()) << sorv.log().toStdString();
    ASSERT_EQ(::kill(pid_t(sorv.pid()), SIGSTOP), 0);
    // The launcher hands over to the socket; the app itself, run directly, knocks on it while the
    // library is held. Both say so after seconds, not minutes.
    // The launcher became the app: the running program is the app itself.
    const QString app = QFileInfo(QString("/proc/%1/exe").arg(sorv.pid())).symLinkTarget();
    for (const QString& program : {test::SorvProcess::program(), app}) {
        SCOPED_TRACE(program.toStdString());
        QProcess once;
        once.setProcessEnvironment(sorv.environment());
        once.start(program, {});
        ASSERT_TRUE(once.waitForFinished(60000)) << "still waiting for the hung Sorv";
        EXPECT_EQ(once.exitCode(), 1);
        const QByteArray said = once.readAllStandardError();
        EXPECT_TRUE(said.contains("did not take the request") || said.contains("does not answer")) << said.toStdString();
    }
    ::kill(pid_t(sorv.pid()), SIGCONT);
    EXPECT_EQ(sorv.terminate(), 0);
}

TEST(HostileLaunch, PrivateFoldersGoAtQuitAndWhatAKilledOneLeftAtTheNextLaunch)
{
    // The settings' lock is a folder, so each run needs a stand-in folder in the temporary folder.
    test::TempDir dir;
    const QString tmp = dir.file("tmp");
    ASSERT_TRUE(QDir().mkpath(tmp));
    const auto run = [&] {
        auto sorv = std::make_unique<test::SorvProcess>(dir.path());
        sorv->setEnvironment("TMPDIR", tmp);
        return sorv;
    };
    auto killed = run();
    const QString runtime = killed->environment().value("XDG_RUNTIME_DIR");
    ASSERT_TRUE(QDir().mkpath(killed->environment().value("XDG_CONFIG_HOME") + "/Sorv/Sorv.ini.lock"));
    ASSERT_TRUE(killed->start()) << killed->log().toStdString();
    ASSERT_TRUE(killed->waitForEvent("settings.refused"));
    const QString killedPrefix = "sorv-" + QString::number(killed->pid()) + "-*";
    ASSERT_EQ(::kill(pid_t(killed->pid()), SIGKILL), 0);
    killed->terminate();
    // Nothing it started runs on (a helper holding its JACK sockets would keep the server waiting
    // on a client that is gone).
    const QByteArray itsEnvironment = "XDG_CONFIG_HOME=" + killed->environment().value("XDG_CONFIG_HOME").toLocal8Bit();
    QStringList survivors;
    EXPECT_TRUE(QTest::qWaitFor([&] { return (survivors = processesWithEnvironment(itsEnvironment)).isEmpty(); },
                                test::kPatienceMs))
        << "still running: " << survivors.join(' ').toStdString();
    QStringList leftovers;
    for (const QString& parent : {tmp, runtime})
        for (const QString& name : QDir(parent).entryList({killedPrefix}, QDir::Dirs))
            leftovers << parent + "/" + name;
    ASSERT_FALSE(leftovers.isEmpty()) << "the killed run's stand-in folder";

    // The user's own folders in the same places, named as if a process had made them.
    const QString photos = runtime + "/sorv-4999999-tour-photos/IMG_0001.txt";
    const QString draft = tmp + "/sorv-4999998/draft.txt";
    for (const QString& file : {photos, draft})
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()) && test::writeFile(file, "the user's"));

    auto sorv = run();
    ASSERT_TRUE(sorv->start()) << sorv->log().toStdString();
    EXPECT_TRUE(sorv->waitForEvent("settings.refused"));
    ASSERT_EQ(sorv->eventCount("app.leftovers.removed"), 1) << sorv->log().toStdString();
    EXPECT_TRUE(sorv->log().contains("app.leftovers.removed  " + QString::number(leftovers.size())))
        << sorv->log().toStdString();
    for (const QString& folder : leftovers)
        EXPECT_FALSE(QFileInfo::exists(folder)) << folder.toStdString();
    EXPECT_FALSE(QDir(tmp).entryList({"sorv-" + QString::number(sorv->pid()) + "-*"}, QDir::Dirs).isEmpty())
        << "the stand-in folder";
    EXPECT_EQ(sorv->terminate(), 0);
    for (const QString& file : {photos, draft})
        EXPECT_EQ(test::readFile(file), "the user's") << file.toStdString();
    EXPECT_EQ(QDir(tmp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"sorv-4999998"});
    EXPECT_EQ(QDir(runtime).entryList({"sorv-*"}, QDir::AllEntries), QStringList{"sorv-4999999-tour-photos"});
}
