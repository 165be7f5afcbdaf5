/*
 * Gives each scheduled action its own single-shot QTimer, kept in a map by id until it fires or is
 * cancelled.
 */
#include "platform/scheduler/delay_scheduler.h"

#include <QTimer>

namespace sorv {

TimerScheduler::TimerScheduler() = default;
TimerScheduler::~TimerScheduler() = default;

DelayScheduler::Id TimerScheduler::schedule(std::chrono::nanoseconds delay, std::function<void()> action)
{
    const Id id = next_++;
    auto timer = std::make_unique<QTimer>();
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer.get(), &QTimer::timeout, timer.get(), [this, id, action = std::move(action)] {
        // The timer goes before the action runs: the action may schedule or cancel others.
        auto it = timers_.find(id);
        if (it == timers_.end())
            return;
        std::unique_ptr<QTimer> done = std::move(it->second);
        timers_.erase(it);
        // Not deleted on the spot: this lambda, with its captured action, belongs to a connection
        // of the timer still emitting.
        done.release()->deleteLater();
        action();
    });
    // Truncates to whole milliseconds: 1.9 ms becomes 1 ms.
    timer->start(std::chrono::duration_cast<std::chrono::milliseconds>(delay));
    timers_.emplace(id, std::move(timer));
    return id;
}

void TimerScheduler::cancel(Id id)
{
    timers_.erase(id);
}

} // namespace sorv
