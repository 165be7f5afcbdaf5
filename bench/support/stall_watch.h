#pragma once

// Watches a timed stream from an ordinary thread, to explain its slowest callbacks afterwards.
// - Every 10 ms it samples each CPU's steal time (the time the host ran something else while this
//   virtual CPU had work), so stealAround() can say how much of a callback's window the host took.
// - Given a tracing_on file (an ftrace instance's), it stops that trace shortly after the first
//   callback over the threshold, so the kernel's events around the stall stay in its ring buffer.
//
// Threads: construct, stop() and the queries on one thread (the benchmark's main thread); the
// sampling runs on the watch's own thread until stop().

#include "callback_timing_device.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace sorv::bench {

class StallWatch {
public:
    StallWatch(const CallbackTimingDevice& device, std::uint32_t thresholdNs, std::string tracingOnPath)
        : device_(device), thresholdNs_(thresholdNs), tracingOnPath_(std::move(tracingOnPath)),
          thread_([this] { run(); })
    {}
    ~StallWatch() { stop(); }

    void stop()
    {
        stopping_.store(true);
        if (thread_.joinable())
            thread_.join();
    }

    // The first callback over the threshold (by its start), if the watch saw one.
    std::optional<CallbackRecord> firstStall() const { return firstStall_; }
    bool traceStopped() const { return traceStopped_; }

    // Steal time on the callback's CPU, in ms, over the sampling intervals that cover it (so up to
    // 10 ms either side of it), or nothing when the samples don't reach that far. The kernel
    // counts it in clock ticks, so it comes in steps of 10 ms.
    std::optional<double> stealAround(const CallbackRecord& r) const
    {
        const Sample* before = nullptr;
        const Sample* after = nullptr;
        for (const Sample& s : samples_) {
            if (s.ns <= r.startNs)
                before = &s;
            if (s.ns >= r.startNs + r.wallNs) {
                after = &s;
                break;
            }
        }
        if (!before || !after || r.cpu < 0 || std::size_t(r.cpu) >= before->steal.size() ||
            std::size_t(r.cpu) >= after->steal.size())
            return std::nullopt;
        return double(after->steal[std::size_t(r.cpu)] - before->steal[std::size_t(r.cpu)]) * 1000.0 /
            double(sysconf(_SC_CLK_TCK));
    }

private:
    struct Sample {
        std::uint64_t ns = 0;
        std::vector<std::uint64_t> steal; // per CPU, in clock ticks
    };

    static std::uint64_t now()
    {
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        return std::uint64_t(t.tv_sec) * 1000000000u + std::uint64_t(t.tv_nsec);
    }

    static std::vector<std::uint64_t> readSteal()
    {
        std::vector<std::uint64_t> steal;
        std::ifstream stat("/proc/stat");
        std::string line;
        while (std::getline(stat, line)) {
            if (line.rfind("cpu", 0) != 0 || line.size() < 4 || line[3] == ' ')
                continue;
            std::istringstream fields(line);
            std::string name;
            std::uint64_t value = 0;
            fields >> name;
            for (int field = 0; field < 8 && fields >> value; ++field) {}
            steal.push_back(value); // the eighth number: steal
        }
        return steal;
    }

    void run()
    {
        std::size_t seen = 0;
        std::optional<std::uint64_t> stopTraceAt;
        while (!stopping_.load()) {
            samples_.push_back({now(), readSteal()});
            const std::size_t timed = device_.timedSoFar();
            if (timed < seen)
                seen = 0; // the device restarted
            for (; seen < timed; ++seen) {
                const CallbackRecord r = device_.record(seen);
                if (!firstStall_ && r.wallNs > thresholdNs_) {
                    firstStall_ = r;
                    stopTraceAt = now() + 20000000; // keep what follows the stall too
                }
            }
            if (stopTraceAt && now() >= *stopTraceAt && !tracingOnPath_.empty() && !traceStopped_) {
                if (std::FILE* f = std::fopen(tracingOnPath_.c_str(), "w")) {
                    std::fputs("0", f);
                    traceStopped_ = std::fclose(f) == 0;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    const CallbackTimingDevice& device_;
    const std::uint32_t thresholdNs_;
    const std::string tracingOnPath_;
    std::vector<Sample> samples_;
    std::optional<CallbackRecord> firstStall_;
    bool traceStopped_ = false;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

} // namespace sorv::bench
