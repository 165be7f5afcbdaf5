#pragma once

// Time for the kit's controllers: a monotonic clock in seconds and one-shot delayed actions on
// the main thread. Controllers take it by reference, so tests drive them in virtual time.

#include <QElapsedTimer>

#include <cstdint>
#include <functional>
#include <memory>

namespace sorv {

class DelayScheduler;

class KitScheduler {
public:
    using Id = std::uint64_t;
    virtual ~KitScheduler() = default;
    // Seconds on a monotonic clock; only differences mean anything.
    virtual double now() const = 0;
    virtual Id schedule(double delaySeconds, std::function<void()> action) = 0;
    // Cancelling an id that already ran, or was cancelled, does nothing.
    virtual void cancel(Id id) = 0;
};

// The real clock over the platform's delayed actions (precise QTimers on the thread that calls
// `schedule`, the main thread). Delays below zero or not finite run at the next turn.
class QtKitScheduler final : public KitScheduler {
public:
    // Over the app's scheduler, which must outlive this one.
    explicit QtKitScheduler(DelayScheduler& timers);
    // Over a scheduler of its own.
    QtKitScheduler();
    ~QtKitScheduler() override;
    double now() const override;
    Id schedule(double delaySeconds, std::function<void()> action) override;
    void cancel(Id id) override;

private:
    std::unique_ptr<DelayScheduler> own_;
    DelayScheduler& timers_;
    QElapsedTimer clock_;
};

} // namespace sorv
