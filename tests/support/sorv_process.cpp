/*
 * Launches a program with its own folders, collects its standard output as text in log_ and finds
 * out what happened by matching event lines there. Output reaches log_ only through read(), so
 * eventCount() and log() show the state at the last read, while waitForEvent() and the calls that
 * end a process read for themselves. The flag killing_ is shared between the methods that stop a
 * process and the finished handler set up in launch(), which keeps a crash only while the flag is
 * false.
 */
#include "support/sorv_process.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace sorv::test {

SorvProcess::SorvProcess(const QString& root, QString program)
    : program_(std::move(program)), env_(QProcessEnvironment::systemEnvironment())
{
    for (const char* sub : {"home", "docs", "run", "config", "data", "cwd"})
        QDir().mkpath(root + "/" + sub);
    workingFolder_ = root + "/cwd";
    // The XDG base directory specification wants the runtime folder open to its owner alone, which
    // is mode 0700.
    QFile::setPermissions(root + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env_.insert("HOME", root + "/home");
    env_.insert("XDG_CONFIG_HOME", root + "/config");
    env_.insert("XDG_DATA_HOME", root + "/data");
    env_.insert("SORV_DOCUMENTS_DIR", root + "/docs");
    env_.insert("XDG_RUNTIME_DIR", root + "/run");
    env_.insert("QT_QPA_PLATFORM", "offscreen");
}

SorvProcess::~SorvProcess()
{
    // A child that already ended on its own is told apart from one killed here.
    if (process_ && process_->state() != QProcess::NotRunning && !process_->waitForFinished(0)) {
        // Set before the kill, because the finished handler runs inside waitForFinished() and
        // reads it there.
        killing_ = true;
        process_->kill();
        process_->waitForFinished(5000);
    }
}

void SorvProcess::setEnvironment(const QString& name, const QString& value)
{
    // Null and empty differ here: QString() removes the variable, while "" leaves it set to an
    // empty value.
    if (value.isNull())
        env_.remove(name);
    else
        env_.insert(name, value);
}

QString SorvProcess::program()
{
    return qEnvironmentVariable("SORV_BINARY_DIR") + "/src/app/sorv";
}

QString SorvProcess::socketPath() const
{
    return env_.value("XDG_RUNTIME_DIR") + "/sorv.socket";
}

QString SorvProcess::sketchesPath() const
{
    return env_.value("SORV_DOCUMENTS_DIR") + "/Sorv";
}

bool SorvProcess::start(const QStringList& arguments, int timeoutMs)
{
    // The timeout applies to each of the two steps, so with 1000 ms the call can take about 2000
    // ms.
    return launch(arguments, timeoutMs) && waitForEvent("app.window", 1, timeoutMs);
}

bool SorvProcess::launch(const QStringList& arguments, int timeoutMs)
{
    if (process_ && process_->state() != QProcess::NotRunning)
        process_->waitForFinished(0); // a launch before that already ended on its own is kept as such
    killing_ = true; // a launch before ends as the next one starts
    // Destroying a QProcess that still runs kills the process and waits for it, so no two launches
    // from this object overlap.
    process_.reset();
    process_ = std::make_unique<QProcess>();
    process_->setProcessEnvironment(env_);
    process_->setWorkingDirectory(workingFolder_);
    // Core dumps as large as the system allows.
    process_->setChildProcessModifier([setup = launchSetup_] {
        // This runs in the child between fork and exec. A process may raise its soft limit up to
        // the hard one without privileges, and the new limit survives the exec.
        rlimit limit{};
        if (::getrlimit(RLIMIT_CORE, &limit) == 0) {
            limit.rlim_cur = limit.rlim_max;
            ::setrlimit(RLIMIT_CORE, &limit);
        }
        // The test's setup comes last, so it can still override the core limit set above. It was
        // copied into the lambda, so a later setLaunchSetup() affects later launches only.
        if (setup)
            setup();
    });
    // Cleared only once the previous process is gone, so its end is not taken for a crash of the
    // new one.
    killing_ = false;
    // After a crash the exit code is the signal's number; a test's own SIGKILL or SIGTERM is none.
    QObject::connect(process_.get(), &QProcess::finished, [this](int code, QProcess::ExitStatus status) {
        const int crashes[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};
        if (status == QProcess::CrashExit && !killing_ &&
            std::find(std::begin(crashes), std::end(crashes), code) != std::end(crashes))
            keepCrash();
    });
    // Only the event log is read; what libraries print to stderr (ALSA's probes, JACK's) goes
    // straight to the test's own stderr, so it never splits a log line that is being matched.
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_->start(program_, arguments);
    if (!process_->waitForStarted(timeoutMs))
        return false;
    launched_ = process_->processId(); // gone from QProcess once it has ended
    return true;
}

bool SorvProcess::endedCleanly(int timeoutMs)
{
    // False covers no launch, a process still running at the timeout, a crash and a nonzero exit
    // code. waitForFinished() also returns false for a process that is already over, so the state
    // is checked to tell that from a timeout.
    if (!process_)
        return false;
    // A process that ended already is not waited for.
    if (!process_->waitForFinished(timeoutMs) && process_->state() != QProcess::NotRunning)
        return false;
    read();
    return process_->exitStatus() == QProcess::NormalExit && process_->exitCode() == 0;
}

// A local QProcess leaves the main launch, its log and its crash handling untouched. It shares the
// environment, and so the runtime folder, but gets neither the launch setup nor the working
// folder. A crash gives -1 too.
int SorvProcess::runOnce(const QStringList& arguments, int timeoutMs) const
{
    QProcess once;
    once.setProcessEnvironment(env_);
    once.start(program_, arguments);
    if (!once.waitForFinished(timeoutMs)) {
        once.kill();
        once.waitForFinished();
        return -1;
    }
    return once.exitStatus() == QProcess::NormalExit ? once.exitCode() : -1;
}

// Takes what is buffered without waiting and appends it. Nothing clears log_ between launches, so
// event counts add up over all launches of one object.
void SorvProcess::read()
{
    if (process_)
        log_ += QString::fromUtf8(process_->readAll());
}

// The multiline option lets ^ match at the start of each line, and escaping keeps the dot in
// "app.window" literal. The two spaces after the name end it, so "app.window" does not count a
// line for "app.windows".
int countEvents(const QString& log, const QString& event)
{
    // "⏱  %7.3fs  <event>  <detail>"
    const QRegularExpression line("^\u23F1 +[0-9.]+s  " + QRegularExpression::escape(event) + "  ",
                                  QRegularExpression::MultilineOption);
    int n = 0;
    for (auto it = line.globalMatch(log); it.hasNext(); it.next())
        ++n;
    return n;
}

int SorvProcess::eventCount(const QString& event) const
{
    return countEvents(log_, event);
}

bool SorvProcess::waitForEvent(const QString& event, int count, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // Reading comes before the checks for an ended process and the deadline, so lines printed
        // just before an exit still count, and a timeout of 0 still looks once.
        read();
        if (eventCount(event) >= count)
            return true;
        if (!process_ || process_->state() == QProcess::NotRunning || deadline.hasExpired())
            return false;
        // Wakes on new output, or after 100 ms at the latest so that the deadline is checked
        // again.
        process_->waitForReadyRead(100);
    }
}

qint64 SorvProcess::pid() const
{
    return process_ ? process_->processId() : 0;
}

// killing_ stays false during the SIGTERM wait, so a crash while quitting is still kept. Besides a
// forced kill, -1 also stands for no launch and for an end by a signal.
int SorvProcess::terminate(int timeoutMs)
{
    if (!process_)
        return -1;
    ::kill(pid_t(process_->processId()), SIGTERM);
    if (!process_->waitForFinished(timeoutMs)) {
        killing_ = true;
        process_->kill();
        process_->waitForFinished();
        return -1;
    }
    read();
    return process_->exitStatus() == QProcess::NormalExit ? process_->exitCode() : -1;
}

bool SorvProcess::terminateThenKill(int afterMs)
{
    if (!process_)
        return false;
    ::kill(pid_t(process_->processId()), SIGTERM);
    const bool ended = process_->waitForFinished(afterMs);
    if (!ended) {
        killing_ = true;
        process_->kill();
        process_->waitForFinished();
    }
    read();
    return !ended;
}

// Called from the finished handler, when processId() no longer gives the id, hence launched_.
// Process 4242 gets <build>/Testing/crashed-sorv/4242, or the same path under the temporary folder
// when SORV_BINARY_DIR is unset.
void SorvProcess::keepCrash()
{
    read();
    const QString kept = qEnvironmentVariable("SORV_BINARY_DIR", QDir::tempPath()) + "/Testing/crashed-sorv/" +
        QString::number(launched_);
    QDir().mkpath(kept);
    QFile log(kept + "/event.log");
    if (log.open(QIODevice::WriteOnly))
        log.write(log_.toUtf8());
    // The kernel's core_pattern may name it "core" or "core.<pid>", or send it elsewhere.
    for (const QString& core : QDir(workingFolder_).entryList({"core", "core.*"}, QDir::Files))
        QFile::rename(workingFolder_ + "/" + core, kept + "/" + core);
    std::fprintf(stderr, "sorv crashed: its event log and any core dump are kept in %s\n", qPrintable(kept));
}

// bind() creates the socket file and close() does not remove it. As listen() is never called, a
// later connect to the path is refused.
bool leaveDeadSocket(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    // An equal size is refused too, to leave room for the terminating zero: with the 108 bytes of
    // Linux, a path may have 107.
    if (size_t(native.size()) >= sizeof address.sun_path) {
        ::close(fd);
        return false;
    }
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound && QFile::exists(path);
}

} // namespace sorv::test
