#pragma once

// An audio device that times every render callback of the device it wraps. Beside the wall time
// it takes the thread's CPU time, its page faults and context switches over the callback, so a
// slow callback can be told apart: a wall time far above the CPU time means the thread was off
// the CPU (preempted if it switched, the host's accounted steal if not); CPU time close to the
// wall time means the thread computed, the kernel worked in its name (a fault, an interrupt), or
// the virtual machine stopped without the host accounting it as steal: the kernel's trace tells
// those apart (engine_xruns.sh). The records go into a buffer sized before the stream opens, so
// the timing never allocates or locks on the render thread (its few system calls are the bench's
// own cost, outside the wall time it measures); the benchmark reads them after the device has
// stopped.
//
// Threads: open/close/info/etc. on the engine's lifecycle thread, as for any device; the render
// trampoline on the device's real-time thread; timedSoFar() and record() on any thread while it
// runs; records(), durations() and threadId() only after close().

#include "platform/audio_device.h"
#include "platform/realtime.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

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

class CallbackTimingDevice final : public AudioDevice {
public:
    CallbackTimingDevice(std::unique_ptr<AudioDevice> inner, std::size_t maxCallbacks)
        : inner_(std::move(inner)), records_(maxCallbacks)
    {}

    AudioDeviceStatus open(const AudioDeviceConfig& config, AudioRenderFn render, void* context) override
    {
        render_ = render;
        context_ = context;
        return inner_->open(config, &CallbackTimingDevice::timed, this);
    }
    bool isOpen() const override { return inner_->isOpen(); }
    AudioDeviceStatus start() override { return inner_->start(); }
    void close() override { inner_->close(); }
    void abandon() override { inner_->abandon(); }
    AudioStreamInfo info() const override { return inner_->info(); }
    bool canChooseRate() const override { return inner_->canChooseRate(); }
    std::vector<AudioInputInfo> inputs() override { return inner_->inputs(); }
    void setEventHandler(std::function<void(AudioDeviceEvent)> handler) override
    {
        inner_->setEventHandler(std::move(handler));
    }
    std::string lastError() const override { return inner_->lastError(); }

    // Forgets what was timed so far (after a warm-up), from the next callback on.
    void restart() { restartAsked_.store(true, std::memory_order_release); }

    // How many callbacks have been timed so far, and one of them: for a watcher while the stream
    // runs (a record is published only after it is written).
    std::size_t timedSoFar() const { return std::min(count_.load(std::memory_order_acquire), records_.size()); }
    CallbackRecord record(std::size_t index) const { return records_[index]; }

    // The callbacks timed since the last restart(), in the order they ran.
    std::vector<CallbackRecord> records() const
    {
        const std::size_t n = std::min(count_.load(std::memory_order_acquire), records_.size());
        return {records_.begin(), records_.begin() + static_cast<std::ptrdiff_t>(n)};
    }

    // The same callbacks' wall times, in nanoseconds.
    std::vector<std::uint32_t> durations() const
    {
        std::vector<std::uint32_t> ns;
        for (const CallbackRecord& r : records())
            ns.push_back(r.wallNs);
        return ns;
    }

    // The render thread's kernel id (0 before the first callback).
    long threadId() const { return threadId_.load(std::memory_order_acquire); }

private:
    static std::uint64_t nanoseconds(clockid_t clock) noexcept
    {
        timespec t{};
        clock_gettime(clock, &t);
        return std::uint64_t(t.tv_sec) * 1000000000u + std::uint64_t(t.tv_nsec);
    }
    static std::uint16_t delta(long after, long before) noexcept
    {
        return static_cast<std::uint16_t>(std::clamp(after - before, 0L, 65535L));
    }

    SORV_RT static void timed(void* self, const AudioBlock& block) noexcept
    {
        auto* device = static_cast<CallbackTimingDevice*>(self);
        if (device->threadId_.load(std::memory_order_relaxed) == 0)
            device->threadId_.store(static_cast<long>(syscall(SYS_gettid)), std::memory_order_release);
        rusage before{}, after{};
        getrusage(RUSAGE_THREAD, &before);
        const std::uint64_t cpuBegin = nanoseconds(CLOCK_THREAD_CPUTIME_ID);
        const int cpu = sched_getcpu();
        const std::uint64_t begin = nanoseconds(CLOCK_MONOTONIC);
        device->render_(device->context_, block);
        const std::uint64_t end = nanoseconds(CLOCK_MONOTONIC);
        const std::uint64_t cpuEnd = nanoseconds(CLOCK_THREAD_CPUTIME_ID);
        getrusage(RUSAGE_THREAD, &after);

        // One render thread writes; the count publishes each record after it is written.
        const std::size_t slot = device->restartAsked_.exchange(false, std::memory_order_acq_rel)
            ? 0
            : device->count_.load(std::memory_order_relaxed);
        if (slot >= device->records_.size())
            return;
        CallbackRecord& r = device->records_[slot];
        r.startNs = begin;
        r.wallNs = static_cast<std::uint32_t>(std::min<std::uint64_t>(end - begin, UINT32_MAX));
        r.cpuNs = static_cast<std::uint32_t>(std::min<std::uint64_t>(cpuEnd - cpuBegin, UINT32_MAX));
        r.minorFaults = delta(after.ru_minflt, before.ru_minflt);
        r.majorFaults = delta(after.ru_majflt, before.ru_majflt);
        r.voluntarySwitches = delta(after.ru_nvcsw, before.ru_nvcsw);
        r.involuntarySwitches = delta(after.ru_nivcsw, before.ru_nivcsw);
        r.cpu = static_cast<std::int16_t>(cpu);
        device->count_.store(slot + 1, std::memory_order_release);
    }

    std::unique_ptr<AudioDevice> inner_;
    AudioRenderFn render_ = nullptr;
    void* context_ = nullptr;
    std::vector<CallbackRecord> records_;
    std::atomic<std::size_t> count_{0};
    std::atomic<bool> restartAsked_{false};
    std::atomic<long> threadId_{0};
};

} // namespace sorv::bench
