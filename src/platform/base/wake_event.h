#pragma once

// A wake-up that any thread, the real-time one included, sends to the thread that made the
// object: an eventfd watched by a QSocketNotifier. `notify` writes eight bytes to a non-blocking
// descriptor (no lock, no allocation, no Qt); wake-ups sent before the owner ran coalesce into one
// call of `onWake`.
//
// Threads: made, used and destroyed on one thread with an event loop (the owner); `notify` from
// any thread while the object lives.

#include "platform/realtime/realtime.h"

#include <functional>
#include <memory>

class QSocketNotifier;

namespace sorv {

class WakeEvent {
public:
    explicit WakeEvent(std::function<void()> onWake);
    ~WakeEvent();
    WakeEvent(const WakeEvent&) = delete;
    WakeEvent& operator=(const WakeEvent&) = delete;

    SORV_RT void notify() noexcept;

private:
    void drain();

    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void()> onWake_;
};

} // namespace sorv
