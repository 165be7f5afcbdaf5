#pragma once

// Time for the kit's controllers: a monotonic clock in seconds and one-shot delayed actions on
// the main thread. Controllers take it by reference, so tests drive them in virtual time.

#include <QElapsedTimer>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class QTimer;

namespace sorv {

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

// Precise QTimers on the thread that calls `schedule` (the main thread).
class QtKitScheduler final : public KitScheduler {
public:
    QtKitScheduler();
    ~QtKitScheduler() override;
    double now() const override;
    Id schedule(double delaySeconds, std::function<void()> action) override;
    void cancel(Id id) override;

private:
    QElapsedTimer clock_;
    Id next_ = 1;
    std::map<Id, std::unique_ptr<QTimer>> timers_;
};

} // namespace sorv
