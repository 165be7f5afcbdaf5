#pragma once

// A thread of its own that runs one job at a time for an owner: the owner hands it a job and
// goes on; it learns the job is done by waiting (finish) or by asking (take). The canvas's
// frames are painted or cut into triangles here, off the window's frame path.
//
// Threads: start, finish, take, busy and the destructor on the owner's thread only. The job runs
// on the worker's thread; everything it touches must be the job's alone until the owner has
// finished or taken it (that hand-back orders the job's writes before the owner's reads).
// `finished` runs on the worker's thread right after each job; it may only hand the news to the
// owner's thread (a queued call).

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace sorv {

class FrameWorker {
public:
    explicit FrameWorker(std::function<void()> finished);
    // Waits for the job in flight.
    ~FrameWorker();
    FrameWorker(const FrameWorker&) = delete;
    FrameWorker& operator=(const FrameWorker&) = delete;

    // Runs `job` on the worker's thread; the job in flight, if any, is finished first.
    void start(std::function<void()> job);
    // Waits for the job in flight, if any. True when there was one.
    bool finish();
    // True (and the job is the owner's again) when the job in flight is done; never waits.
    bool take();
    // A job was started and has not been finished or taken since.
    bool busy() const { return busy_; }
    // Milliseconds from the last job's start() to its end.
    double lastJobMs() const { return lastJobMs_; }

private:
    void run();
    void handBack();

    std::function<void()> finished_;
    std::function<void()> job_; // the worker's while busy
    std::int64_t startedNs_ = 0, doneNs_ = 0;
    bool busy_ = false; // the owner's
    double lastJobMs_ = 0.0; // the owner's

    std::mutex mutex_;
    std::condition_variable wake_;
    bool go_ = false; // guarded
    bool done_ = false; // guarded
    bool quit_ = false; // guarded
    std::thread thread_;
};

} // namespace sorv
