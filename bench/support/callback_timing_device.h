#pragma once

// An audio device that times every render callback of the device it wraps. The durations go
// into a buffer sized before the stream opens, so the timing itself never allocates or locks on
// the render thread; the benchmark reads them after the device has stopped.
//
// Threads: open/close/info/etc. on the engine's lifecycle thread, as for any device; the render
// trampoline on the device's real-time thread; durations() and periodFrames() only after close().

#include "platform/audio_device.h"
#include "platform/realtime.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

namespace sorv::bench {

class CallbackTimingDevice final : public AudioDevice {
public:
    CallbackTimingDevice(std::unique_ptr<AudioDevice> inner, std::size_t maxCallbacks)
        : inner_(std::move(inner)), nanoseconds_(maxCallbacks)
    {
    }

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

    // Forgets what was timed so far (after a warm-up).
    void restart() { count_.store(0, std::memory_order_release); }

    // The callbacks timed since the last restart(), in nanoseconds, in the order they ran.
    std::vector<std::uint32_t> durations() const
    {
        const std::size_t n = std::min(count_.load(std::memory_order_acquire), nanoseconds_.size());
        return {nanoseconds_.begin(), nanoseconds_.begin() + static_cast<std::ptrdiff_t>(n)};
    }

private:
    SORV_RT static void timed(void* self, const AudioBlock& block) noexcept
    {
        auto* device = static_cast<CallbackTimingDevice*>(self);
        const auto begin = std::chrono::steady_clock::now();
        device->render_(device->context_, block);
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - begin);
        const std::size_t slot = device->count_.fetch_add(1, std::memory_order_acq_rel);
        if (slot < device->nanoseconds_.size())
            device->nanoseconds_[slot] = static_cast<std::uint32_t>(std::min<std::int64_t>(ns.count(), UINT32_MAX));
    }

    std::unique_ptr<AudioDevice> inner_;
    AudioRenderFn render_ = nullptr;
    void* context_ = nullptr;
    std::vector<std::uint32_t> nanoseconds_;
    std::atomic<std::size_t> count_{0};
};

} // namespace sorv::bench
