/*
 * Holds actions by id in a map and runs them on the caller's thread inside advance(), which steps
 * a virtual clock from one due time to the next.
 */
#include "support/manual_scheduler.h"

namespace sorv::test {

DelayScheduler::Id ManualScheduler::schedule(std::chrono::nanoseconds delay, std::function<void()> action)
{
    const Id id = next_++;
    actions_.emplace(id, Pending{now_ + delay, std::move(action)});
    return id;
}

void ManualScheduler::cancel(Id id)
{
    actions_.erase(id);
}

void ManualScheduler::advance(std::chrono::nanoseconds by)
{
    const auto target = now_ + by;
    for (;;) {
        auto due = actions_.end();
        // The strict comparison keeps the first of equal due times, so ties run in id order, the
        // order they were scheduled in.
        for (auto it = actions_.begin(); it != actions_.end(); ++it)
            if (it->second.due <= target && (due == actions_.end() || it->second.due < due->second.due))
                due = it;
        if (due == actions_.end())
            break;
        // The clock stands at the action's own due time and the entry is gone before it runs, so
        // the action may itself schedule or cancel. With a target of 20, an action due at 5 that
        // schedules another after 10 sees it run at 15 in this same call.
        now_ = due->second.due;
        auto action = std::move(due->second.action);
        actions_.erase(due);
        action();
    }
    now_ = target;
}

} // namespace sorv::test
