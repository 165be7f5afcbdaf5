#pragma once

// The engine's one serial lifecycle thread: device set-up, start, teardown and rebuild run here,
// one after another. The main thread hands work in either way: `sync` waits for it (a take's start,
// a teardown that nothing may outlive), `async` returns at once (a warm-up start, a rebuild, a
// shutdown that needn't be waited for). The queue never waits for the main thread.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace sorv {

class LifecycleQueue {
public:
    LifecycleQueue();
    ~LifecycleQueue(); // runs what is queued, then joins
    LifecycleQueue(const LifecycleQueue&) = delete;
    LifecycleQueue& operator=(const LifecycleQueue&) = delete;

    // Runs `job` on the queue and waits for it. Called from the queue itself, runs it inline.
    void sync(const std::function<void()>& job);
    void async(std::function<void()> job);
    bool isCurrent() const { return std::this_thread::get_id() == thread_.get_id(); }

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace sorv
