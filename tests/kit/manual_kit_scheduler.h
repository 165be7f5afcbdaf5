#pragma once

// Virtual time for the kit's controllers: `advance` moves the clock and runs what falls due, in
// time order, including actions scheduled while advancing.

#include "kit/scheduler/kit_scheduler.h"

#include <functional>
#include <map>
#include <utility>

namespace sorv::test {

class ManualKitScheduler final : public KitScheduler {
public:
    double now() const override { return now_; }
    Id schedule(double delaySeconds, std::function<void()> action) override
    {
        const Id id = next_++;
        due_.emplace(std::make_pair(now_ + delaySeconds, id), std::move(action));
        return id;
    }
    void cancel(Id id) override
    {
        for (auto it = due_.begin(); it != due_.end(); ++it) {
            if (it->first.second == id) {
                due_.erase(it);
                return;
            }
        }
    }
    void advance(double seconds)
    {
        const double end = now_ + seconds;
        while (!due_.empty() && due_.begin()->first.first <= end) {
            auto node = due_.extract(due_.begin());
            now_ = node.key().first;
            node.mapped()();
        }
        now_ = end;
    }
    std::size_t pending() const { return due_.size(); }

private:
    double now_ = 1000.0;
    Id next_ = 1;
    std::map<std::pair<double, Id>, std::function<void()>> due_;
};

} // namespace sorv::test
