#pragma once

// The engine's UI timer: it ticks 60 times a second while anything on screen changes (playing,
// recording, scrubbing, input with a signal). When nothing does it falls to a watch once a second
// (stalls, xruns), and the first render hand-off with a signal wakes it again through the render
// core's wake-up.
//
// Threads: main thread only. The render thread reaches it only through the WakeEvent it owns,
// whose notify() calls wake() here on the main thread.

#include "platform/base/wake_event.h"

#include <functional>
#include <memory>

class QTimer;

namespace sorv {

class EngineRenderCore;

class EngineUITimer {
public:
    static constexpr int tickMs = 1000 / 60;
    static constexpr int watchMs = 1000;

    // What a tick does and what the timer asks of the engine (main thread).
    struct Hooks {
        std::function<void()> tick;
        // Applies the render hand-offs waiting in the ring.
        std::function<void()> drain;
        // Nothing the timer looks after changes until the user acts or a signal arrives.
        std::function<bool()> still;
    };

    // Registers its wake-up with `core`, which must outlive the render stream's use of it.
    EngineUITimer(EngineRenderCore& core, Hooks hooks);
    ~EngineUITimer();

    // Ticks at the full rate from now on.
    void start();
    // Back to the full rate from the watch (something began to change); nothing otherwise.
    void wake();
    void stop();
    // True while the timer runs at its full rate.
    bool ticking() const;
    // Seconds from one tick to the next at the current rate.
    double interval() const;
    // After a tick: the full rate while anything changes, the watch once all is still.
    void settle();

private:
    // Drops to the watch, unless a signal arrived meanwhile.
    void watch();

    EngineRenderCore& core_;
    Hooks hooks_;
    std::unique_ptr<QTimer> timer_;
    bool watching_ = false;
    // The render thread's wake-up while the timer only watches.
    WakeEvent wake_;
};

} // namespace sorv
