/*
 * Runs queued jobs one at a time in arrival order on an owned thread, which starts in the
 * constructor and drains the queue before the destructor's join returns.
 */
#include "audio/lifecycle_queue.h"

#include <future>

namespace sorv {

LifecycleQueue::LifecycleQueue() : thread_([this] { run(); })
{}

LifecycleQueue::~LifecycleQueue()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void LifecycleQueue::sync(const std::function<void()>& job)
{
    // Waiting here would deadlock, since this thread runs the queue.
    if (isCurrent()) {
        job();
        return;
    }
    std::promise<void> done;
    auto finished = done.get_future();
    async([&] {
        job();
        done.set_value();
    });
    finished.wait();
}

void LifecycleQueue::async(std::function<void()> job)
{
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void LifecycleQueue::run()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            // Stopping alone doesn't end the loop; remaining jobs run first.
            if (jobs_.empty())
                return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Unlocked, so a job can queue more work.
        job();
    }
}

} // namespace sorv
