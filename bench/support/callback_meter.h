#pragma once

// What one real-time callback cost: its wall time, the thread's CPU time, page faults and context
// switches over it, and the CPU it ran on. A slow callback can be told apart by them: a wall time
// far above the CPU time means the thread was off the CPU (preempted if it switched, the host's
// accounted steal if not); CPU time close to the wall time means the thread computed, the kernel
// worked in its name (a fault, an interrupt), or the virtual machine stopped without the host
// accounting it as steal: the kernel's trace tells those apart (engine_xruns.sh). The meter makes
// a few system calls around the work, none inside the wall time it measures, and never allocates
// or locks.
//
// Threads: a meter belongs to the thread it measures.

#include "platform/realtime/realtime.h"

#include <sched.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdint>

namespace sorv::bench {

// What one render callback cost.
struct CallbackRecord {
    std::uint64_t startNs = 0; // CLOCK_MONOTONIC at the callback's start
    std::uint32_t wallNs = 0;
    std::uint32_t cpuNs = 0; // the thread's CPU time (steal excluded where the kernel accounts it)
    std::uint16_t minorFaults = 0, majorFaults = 0;
    std::uint16_t voluntarySwitches = 0, involuntarySwitches = 0;
    std::int16_t cpu = -1; // where the callback started
};

class CallbackMeter {
public:
    // Right before the work.
    SORV_RT void begin() noexcept
    {
        getrusage(RUSAGE_THREAD, &before_);
        cpuBegin_ = nanoseconds(CLOCK_THREAD_CPUTIME_ID);
        cpu_ = sched_getcpu();
        begin_ = nanoseconds(CLOCK_MONOTONIC);
    }

    // Right after it.
    SORV_RT void end(CallbackRecord& r) noexcept
    {
        const std::uint64_t end = nanoseconds(CLOCK_MONOTONIC);
        const std::uint64_t cpuEnd = nanoseconds(CLOCK_THREAD_CPUTIME_ID);
        rusage after{};
        getrusage(RUSAGE_THREAD, &after);
        r.startNs = begin_;
        r.wallNs = static_cast<std::uint32_t>(std::min<std::uint64_t>(end - begin_, UINT32_MAX));
        r.cpuNs = static_cast<std::uint32_t>(std::min<std::uint64_t>(cpuEnd - cpuBegin_, UINT32_MAX));
        r.minorFaults = delta(after.ru_minflt, before_.ru_minflt);
        r.majorFaults = delta(after.ru_majflt, before_.ru_majflt);
        r.voluntarySwitches = delta(after.ru_nvcsw, before_.ru_nvcsw);
        r.involuntarySwitches = delta(after.ru_nivcsw, before_.ru_nivcsw);
        r.cpu = static_cast<std::int16_t>(cpu_);
    }

    static std::uint64_t nanoseconds(clockid_t clock) noexcept
    {
        timespec t{};
        clock_gettime(clock, &t);
        return std::uint64_t(t.tv_sec) * 1000000000u + std::uint64_t(t.tv_nsec);
    }

private:
    static std::uint16_t delta(long after, long before) noexcept
    {
        return static_cast<std::uint16_t>(std::clamp(after - before, 0L, 65535L));
    }

    rusage before_{};
    std::uint64_t cpuBegin_ = 0, begin_ = 0;
    int cpu_ = -1;
};

} // namespace sorv::bench
