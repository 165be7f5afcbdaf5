#pragma once

// A device for engine tests: the test renders blocks by hand (the offline harness), or lets a
// thread render on its own, and injects faults: failing opens and starts, an open that hangs until
// the test lets it go, silence (a stall), device events.

#include "platform/audio/audio_device.h"

#include <atomic>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace sorv::test {

class FakeAudioDevice final : public AudioDevice {
public:
    struct Shared {
        std::mutex mutex;
        std::deque<AudioDeviceStatus> openStatuses; // consumed one per open; empty = success
        std::deque<AudioDeviceStatus> startStatuses; // consumed one per start; empty = success
        // When set, open() waits for it (at most ten seconds) before it does anything else.
        std::shared_future<void> openGate;
        std::atomic<bool> opening{false}; // inside open(), waiting for the gate
        std::atomic<int> opens{0};
        std::atomic<int> starts{0};
        std::atomic<bool> autoRender{false};
        std::atomic<float> autoInput{0.0f}; // the level of every input sample the thread renders
        std::atomic<bool> xrunEveryBlock{false}; // every block comes late (a server that runs late)
        double sampleRate = 48000;
        unsigned inputChannels = 2;
        bool canChooseRate = false;
        // The route an open stream reports.
        std::string inputName = "Fake In";
        std::string outputName = "Fake Out";
        unsigned bufferFrames = 256;
        // The inputs the device lists (under the mutex).
        std::vector<AudioInputInfo> inputs{{"fake:Fake In", "Fake In", "fake"}};
    };

    explicit FakeAudioDevice(std::shared_ptr<Shared> shared = std::make_shared<Shared>());
    ~FakeAudioDevice() override;

    AudioDeviceStatus open(const AudioDeviceConfig& config, AudioRenderFn render, void* context) override;
    bool isOpen() const override { return open_.load(); }
    AudioDeviceStatus start() override;
    void close() override;
    AudioStreamInfo info() const override;
    bool canChooseRate() const override { return shared_->canChooseRate; }
    std::vector<AudioInputInfo> inputs() override
    {
        std::lock_guard lock(shared_->mutex);
        return shared_->inputs;
    }
    void setEventHandler(std::function<void(AudioDeviceEvent)> handler) override;
    std::string lastError() const override;

    // Renders one block through the engine, if the stream is running. inR may be null for a
    // one-channel device. Returns false when nothing was rendered.
    bool render(const float* inL, const float* inR, float* outL, float* outR, unsigned frames);
    void sendEvent(AudioDeviceEvent event);
    const AudioDeviceConfig& lastConfig() const { return config_; }
    Shared& shared() { return *shared_; }

private:
    void stopThread();

    std::shared_ptr<Shared> shared_;
    AudioDeviceConfig config_;
    AudioRenderFn render_ = nullptr;
    void* context_ = nullptr;
    std::atomic<bool> open_{false};
    mutable std::mutex errorMutex_;
    std::string lastError_;
    std::atomic<bool> running_{false};
    std::mutex renderMutex_;
    std::mutex handlerMutex_;
    std::function<void(AudioDeviceEvent)> handler_;
    std::thread thread_;
    std::atomic<bool> stopThread_{false};
};

} // namespace sorv::test
