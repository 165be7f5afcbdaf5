// The machine's own real-time worst case, for comparison with the engine's: a SCHED_FIFO thread
// wakes every period (64 frames at 48 kHz unless told otherwise) and does a fixed piece of work
// sized like the engine's median callback with four effects, measured like a render callback.
// Stalls it shows too are the machine's (the host, the virtual machine, the kernel), not the
// engine's.
//   bench_rt_probe SECONDS [WORK_US] [PERIOD_US]
#include "support/callback_meter.h"
#include "support/callback_report.h"

#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

using namespace sorv;

namespace {

// A filter over a buffer the size of a few effects' state: arithmetic and memory, no calls.
struct Work {
    std::vector<float> state = std::vector<float>(16384, 0.5f);
    std::size_t floats = 256;

    SORV_RT float run() noexcept
    {
        float carry = 0.0f;
        for (std::size_t i = 0; i < floats; ++i) {
            const std::size_t at = (i * 67) % state.size();
            state[at] = state[at] * 0.999f + carry * 0.001f;
            carry = state[at];
        }
        return carry;
    }

    // Sizes the work to take about targetUs on this machine (the median of a few hundred runs).
    void calibrate(double targetUs)
    {
        for (int round = 0; round < 12; ++round) {
            std::vector<std::uint64_t> ns;
            for (int n = 0; n < 301; ++n) {
                const auto begin = bench::CallbackMeter::nanoseconds(CLOCK_MONOTONIC);
                sink += run();
                ns.push_back(bench::CallbackMeter::nanoseconds(CLOCK_MONOTONIC) - begin);
            }
            std::nth_element(ns.begin(), ns.begin() + 150, ns.end());
            const double us = double(ns[150]) / 1000.0;
            floats = std::clamp<std::size_t>(std::size_t(double(floats) * targetUs / std::max(us, 0.01)), 16, 1u << 24);
        }
    }

    float sink = 0.0f;
};

} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
    const double workUs = argc > 2 ? std::atof(argv[2]) : 6.0;
    const double periodUs = argc > 3 ? std::atof(argv[3]) : 1e6 * 64 / 48000;
    const auto periods = static_cast<std::size_t>(seconds * 1e6 / periodUs);
    std::vector<bench::CallbackRecord> records(periods);
    Work work;
    work.calibrate(workUs);

    std::thread probe([&] {
        sched_param param{};
        param.sched_priority = 65; // the engine's JACK thread under jackd -P 70
        if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) != 0)
            std::printf("probe_scheduling: SCHED_OTHER (SCHED_FIFO refused)\n");
        rt::RenderScope scope;
        timespec next{};
        clock_gettime(CLOCK_MONOTONIC, &next);
        const long periodNs = static_cast<long>(periodUs * 1000.0);
        for (bench::CallbackRecord& r : records) {
            next.tv_nsec += periodNs;
            if (next.tv_nsec >= 1000000000L) {
                next.tv_nsec -= 1000000000L;
                ++next.tv_sec;
            }
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
            bench::CallbackMeter meter;
            meter.begin();
            work.sink += work.run();
            meter.end(r);
        }
    });
    probe.join();

    std::vector<std::uint32_t> ns;
    for (const auto& r : records)
        ns.push_back(r.wallNs);
    std::printf("probe_work: %zu floats\n", work.floats);
    bench::printDistribution("probe", std::move(ns), periodUs);
    bench::printSlowest("probe", records, periodUs, {});
    return work.sink == 12345.0f ? 1 : 0; // keeps the work from being optimised away
}
