#pragma once

// A test that runs part of itself in a second process (another launch at once, on another server;
// a test that aborts): the child is this test binary again, running the one test `filter` only, told its part
// by $SORV_TEST_CHILD and what else it needs by variables of its own. The child's test skips
// itself unless it is told its part.
//
// Threads: the test's thread (the child is a QProcess of it).

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>

#include <sys/types.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace sorv::test {

inline constexpr const char* kChildPartVariable = "SORV_TEST_CHILD";

// Whether this process is the child told `part`.
inline bool isChild(const char* part)
{
    const char* told = std::getenv(kChildPartVariable);
    return told && std::string(told) == part;
}

// The value of the child's variable `name` ("" when unset).
inline std::string childValue(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Starts this binary again as the child `part`, running the test `filter` with `variables` set;
// its stdout and stderr merged unless `channels` says otherwise.
inline void startChild(QProcess& child, const char* part, const char* filter,
                       const std::vector<std::pair<const char*, std::string>>& variables,
                       QProcess::ProcessChannelMode channels = QProcess::MergedChannels)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildPartVariable, part);
    for (const auto& [name, value] : variables)
        env.insert(name, QString::fromStdString(value));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(channels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
}

// Whether the process `pid` has ended (gone, or a zombie its new parent hasn't reaped yet): for
// what a child started and left behind as it aborted.
inline bool processEnded(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 || line.mid(close + 2, 1) == "Z";
}

// Whether the process `pid` runs the program `name` (its /proc comm): a PID freed meanwhile may
// be another's now, so check before a kill.
inline bool processRuns(pid_t pid, const char* name)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    return comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name;
}

// The server a child left as it aborted, having said "server pid: N": its PID, or 0 when the
// child didn't end that way (`output` holds what it said).
inline pid_t serverLeftByAbortedChild(QProcess& child, QString& output, int patienceMs)
{
    const bool finished = child.waitForFinished(patienceMs);
    output = QString::fromLocal8Bit(child.readAll());
    if (!finished || child.exitStatus() != QProcess::CrashExit)
        return 0;
    const QRegularExpressionMatch said = QRegularExpression(QStringLiteral("server pid: (\\d+)")).match(output);
    return said.hasMatch() ? pid_t(said.captured(1).toInt()) : 0;
}

// Whether the process `pid` ends within `patienceMs`; one still running the program `name` then
// is stopped, not to be left behind as well.
inline bool endsByItself(pid_t pid, const char* name, int patienceMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(patienceMs);
    while (!processEnded(pid)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            if (processRuns(pid, name))
                ::kill(pid, SIGTERM);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

} // namespace sorv::test
