#pragma once

// The audio device on the process's JACK client: opening attaches a render slot to the client
// (opening the client itself only the first time, or after the server came back), closing
// detaches it; the client, its ports and their connections stay. Where no JACK server answers,
// the fallback device (RtAudio on PulseAudio or ALSA) serves instead.
//
// Threads: as AudioDevice. Events come from the client's threads (or the fallback's); a change of
// the server's ports or connections is routeChanged, told while the client is open.

#include "platform/audio/audio_device.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace sorv {

class JackClient;

class JackAudioDevice final : public AudioDevice {
public:
    // Without a client, the device makes one of its own at its first open, named after the
    // config's client name and remembering no connections.
    JackAudioDevice(std::shared_ptr<JackClient> client, std::unique_ptr<AudioDevice> fallback);
    ~JackAudioDevice() override;

    AudioDeviceStatus open(const AudioDeviceConfig& config, AudioRenderFn render, void* context) override;
    bool isOpen() const override;
    AudioDeviceStatus start() override;
    void close() override;
    AudioStreamInfo info() const override;
    bool canChooseRate() const override;
    std::vector<AudioInputInfo> inputs() override;
    void setEventHandler(std::function<void(AudioDeviceEvent)> handler) override;
    std::string lastError() const override;
    std::uint64_t xruns() const override;
    std::optional<std::uint32_t> cycleClock() const override;
    bool renderHung() const override { return renderHung_.load(); }

private:
    void useClient(std::shared_ptr<JackClient> client);
    void useInput(const std::string& uid);
    void forward(AudioDeviceEvent event, bool fromFallback);

    mutable std::mutex mutex_;
    std::shared_ptr<JackClient> client_;
    int subscription_ = 0;
    int portSubscription_ = 0;
    std::unique_ptr<AudioDevice> fallback_;
    // Written under mutex_; read without it by forward() on libjack's notification thread, which
    // must not wait for mutex_ (held around the client's open, whose failed activation waits for
    // that thread's callback to end).
    std::atomic<bool> usingFallback_{false};
    int slot_ = -1;
    std::atomic<bool> renderHung_{false};
    // The client whose server clock the open slot runs on; null while none is attached (or the
    // fallback serves). Read without the lock.
    std::atomic<JackClient*> clock_{nullptr};
    bool input_ = true;
    std::optional<std::string> openedInput_; // the JACK input asked for at the last open
    std::string lastError_;

    std::mutex handlerMutex_;
    std::function<void(AudioDeviceEvent)> handler_;
};

} // namespace sorv
