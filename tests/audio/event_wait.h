#pragma once

// Waiting on the main thread's event loop in engine tests: generous timeouts, no timing asserts.

#include "support/patience.h"

#include <QObject>
#include <QTest>
#include <QTimer>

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

// Processes events until a timer of `ms`, started now, has fired. A thread's timers fire in the
// order they fall due, so each one of this thread due by then (the engine's watch, a retry) has
// had its turn: for a check that what such a timer would do has not happened.
inline bool throughTimersDueIn(int ms)
{
    QObject marker;
    bool fired = false;
    QTimer::singleShot(ms, Qt::PreciseTimer, &marker, [&] { fired = true; });
    return QTest::qWaitFor([&] { return fired; }, ms + kPatienceMs);
}

} // namespace sorv::test
