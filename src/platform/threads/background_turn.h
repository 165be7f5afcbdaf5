#pragma once

// Work that gives way to the user's: a worker that runs it lowers its own thread to the lowest
// priorities the system has, and waits at its safe points while the main thread holds it back
// (a take recording, a save writing, the window not shown yet). Closing the turn gives the work
// up and lifts its workers back to the priorities they had, so they reach their next safe point
// at once even on a machine whose every processor is busy with normal work (where a thread of
// the idle class gets only a sliver of a processor, now and then).
//
// Threads: any thread may hold or release a BackgroundTurn and close it; the worker waits in
// pass(). A Worker changes only the priorities of the thread that made it (and close() those of
// the threads whose Worker still lives).

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include <sys/types.h>

namespace sorv {

class BackgroundTurn {
public:
    // Reasons to hold the work back, any number at once.
    using Reasons = std::uint32_t;

    // While it lives, the thread that made it works for `turn`: the thread runs only when a
    // processor would otherwise idle (SCHED_IDLE, else the weakest nice value) and reaches the disk
    // only when nothing else asks for it (the idle I/O class), until the turn closes or the Worker
    // goes; then it is given back the priorities it had, where the system allows. A turn closed
    // already leaves the thread as it is.
    class Worker {
    public:
        explicit Worker(BackgroundTurn& turn);
        ~Worker();
        Worker(const Worker&) = delete;
        Worker& operator=(const Worker&) = delete;

    private:
        BackgroundTurn& turn_;
        pid_t thread_;
    };

    void hold(Reasons reason, bool held);
    bool isHeld() const;
    // Blocks while any reason holds; false (at once) once closed.
    bool pass() const;
    // Waits for `pause` unless the turn closes first; false (at once) once closed.
    bool rest(std::chrono::nanoseconds pause) const;
    // Lets every waiter go with false, for good: the work gives up. Each worker is lifted back to
    // the priorities it had; false when the system refused that for some (leaving the idle class
    // takes CAP_SYS_NICE, or an RLIMIT_NICE that allows the thread's nice value), which then
    // reach their stop only when a processor has time to spare.
    bool close();
    bool isClosed() const;

private:
    // A worker's thread and the priorities it had before it worked for the turn.
    struct Lowered {
        pid_t thread = 0;
        int policy = 0;
        int realtimePriority = 0;
        int nice = 0;
        int ioPriority = 0;
    };

    // Gives the thread the priorities it had; false when the system refused some of them.
    static bool restorePriority(const Lowered& worker);

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    Reasons held_ = 0;
    bool closed_ = false;
    std::vector<Lowered> workers_;
};

} // namespace sorv
