#pragma once

// Runs the real `sorv` program for a test: offscreen, in the test's own HOME, documents and
// runtime folders, reading its event log as it goes. A launch that crashes (aborts, a bad access)
// leaves its core dump and its event log in the build tree's Testing/crashed-sorv/<pid>, which is
// said on standard error: the test's own folders go as it ends.

#include "support/patience.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace sorv::test {

class SorvProcess {
public:
    // `root` holds the program's folders ("home", "docs", "run"); `program` is the `sorv` run.
    explicit SorvProcess(const QString& root, QString program = SorvProcess::program());
    ~SorvProcess();

    // The build tree's `sorv`.
    static QString program();
    QProcessEnvironment environment() const { return env_; }
    // Adds `name` = `value` to the environment of the launches that follow; a null `value`
    // removes the variable instead.
    void setEnvironment(const QString& name, const QString& value);
    // Runs `setup` in each launch that follows, between its fork and its exec (calls that are safe
    // after a fork only): its processors, its limits, its capabilities.
    void setLaunchSetup(std::function<void()> setup) { launchSetup_ = std::move(setup); }
    QString socketPath() const;
    QString sketchesPath() const;

    // Starts it and waits until its window is up (false on a crash or after `timeoutMs`).
    bool start(const QStringList& arguments = {}, int timeoutMs = kPatienceMs);
    // Starts it without waiting for anything but the process itself.
    bool launch(const QStringList& arguments = {}, int timeoutMs = kPatienceMs);
    // Whether the last launch ended by itself with exit code 0 (after a quit it was asked for);
    // waits up to `timeoutMs` for it to end.
    bool endedCleanly(int timeoutMs = kPatienceMs);
    // Runs a second launch to its end; its exit code, or -1 when it didn't finish.
    int runOnce(const QStringList& arguments, int timeoutMs = kPatienceMs) const;
    // Waits until the event log has shown `event` `count` times.
    bool waitForEvent(const QString& event, int count = 1, int timeoutMs = kPatienceMs);
    int eventCount(const QString& event) const;
    QString log() const { return log_; }
    // Asks it to quit with SIGTERM and waits for its exit code (-1 when it had to be killed).
    int terminate(int timeoutMs = kPatienceMs);
    // Asks it to quit with SIGTERM and kills it with SIGKILL `afterMs` later unless it has ended
    // by then; true when the kill came first.
    bool terminateThenKill(int afterMs);
    qint64 pid() const;

private:
    void read();
    // The core dump (the kernel writes it into the working folder) and the log of a crash.
    void keepCrash();

    QString program_;
    QString workingFolder_;
    QProcessEnvironment env_;
    std::function<void()> launchSetup_;
    bool killing_ = false;
    qint64 launched_ = 0; // the last launch's process id
    std::unique_ptr<QProcess> process_;
    QString log_;
};

// How many lines of an event log `log` show `event`.
int countEvents(const QString& log, const QString& event);

// Leaves what a crashed instance leaves: a socket file at `path` that nothing listens on.
bool leaveDeadSocket(const QString& path);

} // namespace sorv::test
