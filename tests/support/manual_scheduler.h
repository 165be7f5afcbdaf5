#pragma once

#include "platform/scheduler/delay_scheduler.h"

#include <chrono>
#include <functional>
#include <map>

namespace sorv::test {

// A scheduler in virtual time: nothing runs until the test moves the clock on.
class ManualScheduler final : public DelayScheduler {
public:
    Id schedule(std::chrono::nanoseconds delay, std::function<void()> action) override;
    void cancel(Id id) override;
    // Moves the clock on, running every action that falls due, in order.
    void advance(std::chrono::nanoseconds by);
    std::size_t pending() const { return actions_.size(); }

private:
    struct Pending {
        std::chrono::nanoseconds due;
        std::function<void()> action;
    };
    std::chrono::nanoseconds now_{0};
    Id next_ = 1;
    std::map<Id, Pending> actions_;
};

} // namespace sorv::test
