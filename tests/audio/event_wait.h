#pragma once

// Waiting on the main thread's event loop in engine tests: generous timeouts, no timing asserts.

#include <QTest>

#include <functional>

namespace sorv::test {

// Processes events until `done` holds; false after `timeoutMs`.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    return QTest::qWaitFor(done, timeoutMs);
}

// Processes events for `ms` milliseconds.
inline void spin(int ms)
{
    QTest::qWait(ms);
}

} // namespace sorv::test
