#pragma once

#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class QTimer;

namespace sorv {

// Runs an action on the main thread after a delay, unless cancelled first. Lets tests drive
// timers without waiting.
class DelayScheduler {
public:
    using Id = std::uint64_t;
    virtual ~DelayScheduler() = default;
    virtual Id schedule(std::chrono::nanoseconds delay, std::function<void()> action) = 0;
    // Cancelling an id that already ran, or was cancelled, does nothing.
    virtual void cancel(Id id) = 0;
};

// QTimer-based (precise timers) on the thread that calls `schedule`.
class TimerScheduler final : public DelayScheduler {
public:
    TimerScheduler();
    ~TimerScheduler() override;
    Id schedule(std::chrono::nanoseconds delay, std::function<void()> action) override;
    void cancel(Id id) override;

private:
    Id next_ = 1;
    std::map<Id, std::unique_ptr<QTimer>> timers_;
};

} // namespace sorv
