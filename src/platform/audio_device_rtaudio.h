#pragma once

// The RtAudio device: one duplex float32, non-interleaved stream. APIs are tried in the order
// JACK, PulseAudio, ALSA; 48000 Hz is preferred where the API lets us choose (a JACK server sets
// its own rate); the granted rate and buffer size are read back after opening.
//
// A watcher thread notices a stream that died under us (a JACK server shutting our client down),
// closes it, announces the server coming back, and, for the device-based APIs, notices that the
// opened input device disappeared.
//
// A JACK server's shutdown notice arrives on one of libjack's threads and only marks the stream
// dead (RtAudio's own handling would close the client at once, on a thread of its own, racing
// both libjack and our close()); the dead client is closed later, when libjack lets go of it
// (see waitForShutdownThread()).

#include "platform/audio_device.h"

#include <sys/types.h>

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
    static int rtCallback(void* out, void* in, unsigned frames, double time, unsigned int status, void* user);
    AudioDeviceStatus tryOpen(int api, const AudioDeviceConfig& config);
    void closeLocked();
    void waitForShutdownThread() const;
    void noteServerShutdown();
    void watch();
    void emitEvent(AudioDeviceEvent event);

    mutable std::mutex mutex_;
    std::unique_ptr<RtAudio> rt_;
    AudioStreamInfo info_;
    std::string lastError_;
    bool started_ = false;
    bool lost_ = false; // the stream died; waiting for the server to return
    std::uint64_t streamGeneration_ = 0; // counts the streams opened
    int lostApi_ = 0;
    std::string openInputName_;
    AudioRenderFn render_ = nullptr;
    void* context_ = nullptr;
    unsigned inChannels_ = 0;
    unsigned outChannels_ = 0;
    std::atomic<std::uint64_t> xruns_{0};
    // Set by the JACK server's shutdown notice, with the libjack threads that delivered it.
    std::atomic<bool> serverShutDown_{false};
    std::atomic<pid_t> shutdownThreads_[2] = {};

    std::mutex handlerMutex_;
    std::function<void(AudioDeviceEvent)> handler_;

    std::mutex watchMutex_;
    std::condition_variable watchWake_;
    bool stopWatch_ = false;
    std::thread watcher_;
};

} // namespace sorv
