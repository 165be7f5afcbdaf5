#pragma once

// The RtAudio device, where no JACK server answers: one duplex float32, non-interleaved stream.
// APIs are tried in the order PulseAudio, ALSA (JACK has a device of our own, audio_device_jack.*);
// 48000 Hz is preferred; the granted rate and buffer size are read back after opening.
//
// A watcher thread notices a stream that died under us, closes it, and notices that the opened
// input device disappeared; with no stream started it sleeps until one starts.

#include "platform/audio/audio_device.h"
#include "platform/realtime/realtime.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class RtAudio;

namespace sorv {

class RtAudioDevice final : public AudioDevice {
public:
    RtAudioDevice();
    ~RtAudioDevice() override;

    AudioDeviceStatus open(const AudioDeviceConfig& config, AudioRenderFn render, void* context) override;
    bool isOpen() const override;
    AudioDeviceStatus start() override;
    void close() override;
    AudioStreamInfo info() const override;
    bool canChooseRate() const override;
    std::vector<AudioInputInfo> inputs() override;
    void setEventHandler(std::function<void(AudioDeviceEvent)> handler) override;
    std::string lastError() const override;

    // Over- and underflows the device reported since the stream opened.
    std::uint64_t xruns() const override { return xruns_.load(std::memory_order_relaxed); }

private:
    SORV_RT static int rtCallback(void* out, void* in, unsigned frames, double time, unsigned int status,
                                  void* user) noexcept;
    AudioDeviceStatus tryOpen(int api, const AudioDeviceConfig& config);
    void closeLocked();
    void watch();
    void emitEvent(AudioDeviceEvent event);

    mutable std::mutex mutex_;
    std::unique_ptr<RtAudio> rt_;
    AudioStreamInfo info_;
    std::string lastError_;
    bool started_ = false;
    std::uint64_t streamGeneration_ = 0; // counts the streams opened
    std::string openInputName_;
    AudioRenderFn render_ = nullptr;
    void* context_ = nullptr;
    unsigned inChannels_ = 0;
    unsigned outChannels_ = 0;
    std::atomic<std::uint64_t> xruns_{0};

    std::mutex handlerMutex_;
    std::function<void(AudioDeviceEvent)> handler_;

    std::mutex watchMutex_;
    std::condition_variable watchWake_;
    bool stopWatch_ = false;
    bool streamStarted_ = false; // a start since the watcher last looked
    std::thread watcher_;
};

} // namespace sorv
