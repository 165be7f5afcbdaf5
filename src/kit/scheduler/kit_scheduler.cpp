/*
 * Turns delays in fractional seconds into whole-millisecond timers, and elapsed nanoseconds into
 * seconds counted from construction.
 */
#include "kit/scheduler/kit_scheduler.h"

#include "platform/scheduler/delay_scheduler.h"

#include <chrono>
#include <cmath>

namespace sorv {

QtKitScheduler::QtKitScheduler(DelayScheduler& timers) : timers_(timers)
{
    clock_.start();
}

// `timers_` binds to `*own_`, so `own_` must stay declared before it.
QtKitScheduler::QtKitScheduler() : own_(std::make_unique<TimerScheduler>()), timers_(*own_)
{
    clock_.start();
}

QtKitScheduler::~QtKitScheduler() = default;

double QtKitScheduler::now() const
{
    return double(clock_.nsecsElapsed()) / 1e9;
}

KitScheduler::Id QtKitScheduler::schedule(double delaySeconds, std::function<void()> action)
{
    // The finite check keeps NaN and infinity away from llround(), whose result for them is
    // unspecified. 0.0126 s becomes 13 ms.
    const double ms = std::isfinite(delaySeconds) ? std::max(0.0, delaySeconds * 1000.0) : 0.0;
    return timers_.schedule(std::chrono::milliseconds(std::llround(ms)), std::move(action));
}

void QtKitScheduler::cancel(Id id)
{
    timers_.cancel(id);
}

} // namespace sorv
