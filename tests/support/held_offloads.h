#pragma once

// Background work held for the test: the offload service a session or a share takes hands its
// jobs (work for a worker, then the answer for the main thread) here, and nothing runs until the
// test says.
//
//     s.offload = fx.offloaded.service();
//     …
//     fx.offloaded.flush();
//
// Threads: the test's thread only (a test may hand a job it took to a thread of its own).

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace sorv::test {

class HeldOffloads {
public:
    using Job = std::pair<std::function<void()>, std::function<void()>>; // work, then done

    // The offload service to hand in; it only queues. Lives no longer than this.
    std::function<void(std::function<void()>, std::function<void()>)> service()
    {
        return [this](std::function<void()> work, std::function<void()> done) {
            jobs_.emplace_back(std::move(work), std::move(done));
        };
    }

    std::size_t size() const { return jobs_.size(); }
    bool empty() const { return jobs_.empty(); }

    // The jobs held so far, which are the caller's now.
    std::vector<Job> take() { return std::exchange(jobs_, {}); }

    // Runs the jobs held so far, not the ones they hand off in turn.
    void runOnce()
    {
        for (auto& [work, done] : take()) {
            work();
            done();
        }
    }

    // Runs jobs until none is left, those handed off on the way included.
    void flush()
    {
        while (!empty())
            runOnce();
    }

private:
    std::vector<Job> jobs_;
};

} // namespace sorv::test
