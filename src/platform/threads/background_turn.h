#pragma once

// Work that gives way to the user's: a worker that runs it lowers its own thread to the lowest
// priorities the system has, and waits at its safe points while the main thread holds it back
// (a take recording, a save writing, the window not shown yet).
//
// Threads: any thread may hold or release a BackgroundTurn and close it; the worker waits in
// pass(). enterIdlePriority() changes only the calling thread.

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace sorv {

// The calling thread from now on runs only when a processor would otherwise idle (SCHED_IDLE,
// else the weakest nice value) and reaches the disk only when nothing else asks for it (the idle
// I/O class). True when both took.
bool enterIdlePriority();

class BackgroundTurn {
public:
    // Reasons to hold the work back, any number at once.
    using Reasons = std::uint32_t;

    void hold(Reasons reason, bool held);
    bool isHeld() const;
    // Blocks while any reason holds; false (at once) once closed.
    bool pass() const;
    // Lets every waiter go with false, for good: the work gives up.
    void close();
    bool isClosed() const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    Reasons held_ = 0;
    bool closed_ = false;
};

} // namespace sorv
