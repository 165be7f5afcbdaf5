#pragma once

// An audio device that measures every render callback of the device it wraps (a CallbackMeter
// each). The records go into a buffer sized before the stream opens, so the timing never
// allocates or locks on the render thread; the benchmark reads them after the device has stopped.
//
// Threads: open/close/info/etc. on the engine's lifecycle thread, as for any device; the render
// trampoline on the device's real-time thread; timedSoFar() and record() on any thread while it
// runs; records(), durations() and threadId() only after close().

#include "callback_meter.h"
#include "platform/audio/audio_device.h"
#include "platform/realtime/realtime.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace sorv::bench {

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
    SORV_RT static void timed(void* self, const AudioBlock& block) noexcept
    {
        auto* device = static_cast<CallbackTimingDevice*>(self);
        if (device->threadId_.load(std::memory_order_relaxed) == 0)
            device->threadId_.store(static_cast<long>(syscall(SYS_gettid)), std::memory_order_release);
        CallbackMeter meter;
        meter.begin();
        device->render_(device->context_, block);
        // One render thread writes; the count publishes each record after it is written.
        const std::size_t slot = device->restartAsked_.exchange(false, std::memory_order_acq_rel)
            ? 0
            : device->count_.load(std::memory_order_relaxed);
        if (slot >= device->records_.size())
            return;
        meter.end(device->records_[slot]);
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
