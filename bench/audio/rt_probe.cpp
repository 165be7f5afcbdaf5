// The machine's own real-time worst case, for comparison with the engine's. Two probes run side by
// side over the same time, each doing a fixed piece of work sized like the engine's median callback
// with four effects:
// - "probe": one SCHED_FIFO thread wakes every period (64 frames at 48 kHz unless told otherwise)
//   on its own timer and does the work, measured like a render callback.
// - "probe_client": a cycle shaped like a JACK server's and its client's. A "server" thread at the
//   server's priority wakes on its own timer each period and wakes a "client" thread at the
//   client's priority through a futex in shared memory (as the JACK library does between the two);
//   the client does the work. A client that has not finished a cycle when the server starts the next
//   is counted the way the server counts one ("clients not finished"), as is the server thread
//   waking over half a period late ("late cycles"); periods missed in a longer stall are dropped.
// Stalls they show too are the machine's (the host, the virtual machine, the kernel), not the
// engine's.
//   bench_rt_probe SECONDS [WORK_US] [PERIOD_US] [TAG]   (an empty argument keeps its default)
// TAG names the run in the xrun line ("probe_TAG_xruns_60s"); by default "alone".
#include "support/callback_meter.h"
#include "support/callback_report.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>
#include <vector>

using namespace sorv;

namespace {

// Under jackd -R -P 70 the server's threads run at 70 and its clients' (the engine's) at 65.
constexpr int serverPriority = 70;
constexpr int clientPriority = 65;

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

void runAtPriority(int priority, const char* tag)
{
    sched_param param{};
    param.sched_priority = priority;
    if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) != 0)
        std::printf("%s_scheduling: SCHED_OTHER (SCHED_FIFO refused)\n", tag);
}

// Sleeps until the next period's start on the monotonic clock; returns that start.
SORV_RT std::uint64_t sleepToNextPeriod(timespec& next, long periodNs) noexcept
{
    next.tv_nsec += periodNs;
    if (next.tv_nsec >= 1000000000L) {
        next.tv_nsec -= 1000000000L;
        ++next.tv_sec;
    }
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    return std::uint64_t(next.tv_sec) * 1000000000u + std::uint64_t(next.tv_nsec);
}

// The timer probe: one thread, its own timer, the work.
void runTimerProbe(std::vector<bench::CallbackRecord>& records, Work& work, long periodNs)
{
    runAtPriority(clientPriority, "probe");
    rt::RenderScope scope;
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (bench::CallbackRecord& r : records) {
        sleepToNextPeriod(next, periodNs);
        bench::CallbackMeter meter;
        meter.begin();
        work.sink += work.run();
        meter.end(r);
    }
}

// The words the server and the client share, in shared memory like the JACK library's (so the
// futex is a process-shared one, hashed the same way).
struct CycleWords {
    std::atomic<std::uint32_t> signalled{0}; // the cycle the server last woke the client for
    std::atomic<std::uint32_t> started{0};   // the last cycle the client began
    std::atomic<std::uint32_t> finished{0};  // the last cycle the client completed
    std::atomic<std::uint64_t> signalNs{0};  // when the server woke the client for `signalled`
    std::atomic<bool> stop{false};
};
static_assert(std::atomic<std::uint32_t>::is_always_lock_free && std::atomic<std::uint64_t>::is_always_lock_free);

long futex(std::atomic<std::uint32_t>& word, int op, std::uint32_t value) noexcept
{
    return syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), op, value, nullptr, nullptr, 0);
}

// What the JACK-shaped cycle saw: per cycle, how late the server woke, how long the client took to
// start after the server woke it and when it finished after that wake.
struct CycleRecords {
    explicit CycleRecords(std::size_t periods)
        : serverLateNs(periods), clientWakeNs(periods, UINT32_MAX), clientFinishNs(periods, UINT32_MAX),
          work(periods)
    {}
    std::vector<std::uint32_t> serverLateNs, clientWakeNs, clientFinishNs;
    std::vector<bench::CallbackRecord> work;
    std::size_t notFinished = 0, notStarted = 0, notFinishedEpisodes = 0, lateCycles = 0;
};

SORV_RT std::uint32_t since(std::uint64_t from, std::uint64_t to) noexcept
{
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(to > from ? to - from : 0, UINT32_MAX));
}

SORV_RT void runServer(CycleWords& words, CycleRecords& out, long periodNs) noexcept
{
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    bool behind = false;
    for (std::uint32_t cycle = 1; cycle <= out.serverLateNs.size(); ++cycle) {
        const std::uint64_t due = sleepToNextPeriod(next, periodNs);
        const std::uint64_t now = bench::CallbackMeter::nanoseconds(CLOCK_MONOTONIC);
        out.serverLateNs[cycle - 1] = since(due, now);
        out.lateCycles += out.serverLateNs[cycle - 1] > std::uint32_t(periodNs / 2);
        // After a wake over a period late the periods missed are dropped, as a driver does, rather
        // than run back to back (which no client could keep up with).
        if (now > due + std::uint64_t(periodNs)) {
            const std::uint64_t missed = (now - due) / std::uint64_t(periodNs);
            const std::uint64_t resumeNs = due + missed * std::uint64_t(periodNs);
            next.tv_sec = static_cast<time_t>(resumeNs / 1000000000u);
            next.tv_nsec = static_cast<long>(resumeNs % 1000000000u);
        }
        // The previous cycle's client must be done before this one begins.
        if (cycle > 1 && words.finished.load(std::memory_order_acquire) < cycle - 1) {
            ++out.notFinished;
            out.notStarted += words.started.load(std::memory_order_acquire) < cycle - 1;
            out.notFinishedEpisodes += !behind;
            behind = true;
        } else {
            behind = false;
        }
        words.signalNs.store(now, std::memory_order_relaxed);
        words.signalled.store(cycle, std::memory_order_release);
        futex(words.signalled, FUTEX_WAKE, 1);
    }
    words.stop.store(true);
    words.signalled.fetch_add(1, std::memory_order_release);
    futex(words.signalled, FUTEX_WAKE, 1);
}

SORV_RT void runClient(CycleWords& words, CycleRecords& out, Work& work) noexcept
{
    rt::RenderScope scope;
    std::uint32_t seen = 0;
    for (;;) {
        std::uint32_t cycle = words.signalled.load(std::memory_order_acquire);
        while (cycle == seen) {
            futex(words.signalled, FUTEX_WAIT, seen);
            cycle = words.signalled.load(std::memory_order_acquire);
        }
        const std::uint64_t start = bench::CallbackMeter::nanoseconds(CLOCK_MONOTONIC);
        if (words.stop.load())
            return;
        seen = cycle;
        // A client woken late does the latest cycle only, as a JACK client does.
        words.started.store(cycle, std::memory_order_release);
        const std::uint64_t signal = words.signalNs.load(std::memory_order_relaxed);
        const std::size_t i = cycle - 1;
        bench::CallbackMeter meter;
        meter.begin();
        work.sink += work.run();
        meter.end(out.work[i]);
        words.finished.store(cycle, std::memory_order_release);
        const std::uint64_t end = bench::CallbackMeter::nanoseconds(CLOCK_MONOTONIC);
        out.clientWakeNs[i] = since(signal, start);
        out.clientFinishNs[i] = since(signal, end);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // An empty argument keeps its default.
    const auto given = [&](int i) { return argc > i && argv[i][0] != '\0'; };
    const double seconds = given(1) ? std::atof(argv[1]) : 60.0;
    const double workUs = given(2) ? std::atof(argv[2]) : 6.0;
    const double periodUs = given(3) ? std::atof(argv[3]) : 1e6 * 64 / 48000;
    const std::string tag = given(4) ? argv[4] : "alone";
    const auto periods = static_cast<std::size_t>(seconds * 1e6 / periodUs);
    const long periodNs = static_cast<long>(periodUs * 1000.0);

    Work timerWork, clientWork;
    timerWork.calibrate(workUs);
    clientWork.floats = timerWork.floats;
    void* shared = mmap(nullptr, sizeof(CycleWords), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) {
        std::perror("mmap");
        return 1;
    }
    auto* words = new (shared) CycleWords;
    std::vector<bench::CallbackRecord> timerRecords(periods);
    CycleRecords cycles(periods);

    std::thread timer([&] { runTimerProbe(timerRecords, timerWork, periodNs); });
    std::thread client([&] {
        runAtPriority(clientPriority, "probe_client");
        runClient(*words, cycles, clientWork);
    });
    std::thread server([&] {
        runAtPriority(serverPriority, "probe_server");
        runServer(*words, cycles, periodNs);
    });
    timer.join();
    server.join();
    client.join();

    std::printf("probe_work: %zu floats\n", timerWork.floats);
    std::vector<std::uint32_t> ns;
    for (const auto& r : timerRecords)
        ns.push_back(r.wallNs);
    bench::printDistribution("probe", std::move(ns), periodUs);
    bench::printSlowest("probe", timerRecords, periodUs, {});

    // The client's cycles it ran: how soon it started after the server woke it, how long its work
    // took, and when it was done after the wake.
    std::vector<std::uint32_t> wake, done;
    std::vector<bench::CallbackRecord> ran;
    for (std::size_t i = 0; i < periods; ++i) {
        if (cycles.clientWakeNs[i] == UINT32_MAX)
            continue;
        wake.push_back(cycles.clientWakeNs[i]);
        done.push_back(cycles.clientFinishNs[i]);
        ran.push_back(cycles.work[i]);
    }
    std::vector<std::uint32_t> work;
    for (const auto& r : ran)
        work.push_back(r.wallNs);
    std::printf("probe_client_cycles_run: %zu of %zu cycles\n", ran.size(), periods);
    bench::printDistribution("probe_server_late_wake", cycles.serverLateNs, periodUs);
    bench::printDistribution("probe_client_wake", std::move(wake), periodUs);
    bench::printDistribution("probe_client_done", std::move(done), periodUs);
    bench::printDistribution("probe_client", std::move(work), periodUs);
    bench::printSlowest("probe_client", ran, periodUs, {});
    std::printf("probe_clients_not_finished_%s: %zu cycles in %zu episodes, %zu not started\n", tag.c_str(),
                cycles.notFinished, cycles.notFinishedEpisodes, cycles.notStarted);
    // The same words as the server's own count, so the script sets them side by side.
    std::printf("probe_%s_xruns_%.0fs: %zu lines: %zu late cycles, %zu clients not finished\n", tag.c_str(), seconds,
                cycles.lateCycles + cycles.notFinished, cycles.lateCycles, cycles.notFinished);
    const float sink = timerWork.sink + clientWork.sink;
    words->~CycleWords();
    munmap(shared, sizeof(CycleWords));
    return sink == 12345.0f ? 1 : 0; // keeps the work from being optimised away
}
