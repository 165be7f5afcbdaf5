/*
 * Runs the owner's jobs on one thread through a handshake of flags under a mutex. start() sets
 * go_, the worker clears it, runs the job and sets done_, and finish() or take() clears done_ and
 * busy_. Both sides wait on the same condition variable, each with its own predicate.
 */
#include "canvas/view/frame_worker.h"

#include <chrono>
#include <utility>

namespace sorv {

namespace {

std::int64_t monotonicNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// thread_ is declared last in the class, so the mutex, condition and flags exist before run() uses
// them.
FrameWorker::FrameWorker(std::function<void()> finished) : finished_(std::move(finished)), thread_([this] { run(); })
{}

FrameWorker::~FrameWorker()
{
    // run() looks at quit_ before go_, so a job not yet picked up would be dropped without this
    // wait.
    finish();
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void FrameWorker::start(std::function<void()> job)
{
    finish();
    job_ = std::move(job);
    startedNs_ = monotonicNs();
    {
        std::lock_guard lock(mutex_);
        go_ = true;
    }
    busy_ = true;
    wake_.notify_all();
}

bool FrameWorker::finish()
{
    if (!busy_)
        return false;
    {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return done_; });
    }
    handBack();
    return true;
}

bool FrameWorker::take()
{
    if (!busy_)
        return false;
    {
        std::lock_guard lock(mutex_);
        if (!done_)
            return false;
    }
    handBack();
    return true;
}

void FrameWorker::handBack()
{
    {
        std::lock_guard lock(mutex_);
        done_ = false;
    }
    busy_ = false;
    lastJobMs_ = double(doneNs_ - startedNs_) / 1e6;
}

void FrameWorker::run()
{
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            // The predicate also catches a go_ set while the worker was still in finished_, when
            // nobody was waiting.
            wake_.wait(lock, [this] { return go_ || quit_; });
            if (quit_)
                return;
            go_ = false;
        }
        job_();
        doneNs_ = monotonicNs();
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        if (finished_)
            finished_();
    }
}

} // namespace sorv
