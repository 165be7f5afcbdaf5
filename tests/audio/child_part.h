#pragma once

// A live test that runs part of itself in a second process at once (another launch, on another
// server): the child is this test binary again, running the one test `filter` only, told its part
// by $SORV_TEST_CHILD and what else it needs by variables of its own. The child's test skips
// itself unless it is told its part.
//
// Threads: the test's thread (the child is a QProcess of it).

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <cstdlib>
#include <string>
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

} // namespace sorv::test
