/*
 * Plays the part of an audio device for engine tests, with its behaviour scripted through a
 * `Shared` block that can outlive it. A successful open() keeps the render callback, and start()
 * launches a thread that feeds it constant input while autoRender is set. Tests can also call
 * render() themselves; both paths take renderMutex_, so callbacks never overlap and close() waits
 * for a running one.
 */
#include "fake_audio_device.h"

#include <algorithm>
#include <chrono>

namespace sorv::test {

namespace {
// The next injected status of a queue; ok once it is empty.
AudioDeviceStatus nextStatus(std::mutex& mutex, std::deque<AudioDeviceStatus>& statuses)
{
    // Each call uses up one status: with a single failure queued, the first attempt fails and the
    // next succeeds.
    std::lock_guard lock(mutex);
    if (statuses.empty())
        return AudioDeviceStatus::ok;
    const AudioDeviceStatus status = statuses.front();
    statuses.pop_front();
    return status;
}
} // namespace

FakeAudioDevice::FakeAudioDevice(std::shared_ptr<Shared> shared) : shared_(std::move(shared))
{}

FakeAudioDevice::~FakeAudioDevice()
{
    close();
}

AudioDeviceStatus FakeAudioDevice::open(const AudioDeviceConfig& config, AudioRenderFn render, void* context)
{
    ++shared_->opens;
    // Holds the open until the gate is ready; after ten seconds it goes on regardless, so a
    // forgotten gate can't hang the test.
    if (shared_->openGate.valid()) {
        shared_->opening = true;
        shared_->openGate.wait_for(std::chrono::seconds(10));
        shared_->opening = false;
    }
    if (const AudioDeviceStatus status = nextStatus(shared_->mutex, shared_->openStatuses);
        status != AudioDeviceStatus::ok) {
        std::lock_guard lock(errorMutex_);
        lastError_ = std::string("fake: the device refused to open (") + audioDeviceStatusName(status) + ")";
        return status;
    }
    config_ = config;
    render_ = render;
    context_ = context;
    open_ = true;
    return AudioDeviceStatus::ok;
}

AudioDeviceStatus FakeAudioDevice::start()
{
    ++shared_->starts;
    if (const AudioDeviceStatus status = nextStatus(shared_->mutex, shared_->startStatuses);
        status != AudioDeviceStatus::ok)
        return status;
    running_ = true;
    // Cleared before the thread exists, or a restart after close() would leave its loop at once.
    stopThread_ = false;
    thread_ = std::thread([this] {
        std::vector<float> in(256, 0.0f), outL(256), outR(256);
        while (!stopThread_) {
            if (shared_->autoRender) {
                std::fill(in.begin(), in.end(), shared_->autoInput.load());
                render(in.data(), in.data(), outL.data(), outR.data(), 256);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    return AudioDeviceStatus::ok;
}

void FakeAudioDevice::stopThread()
{
    stopThread_ = true;
    if (thread_.joinable())
        thread_.join();
}

void FakeAudioDevice::close()
{
    // Joined before renderMutex_ is taken: the thread locks it inside render(), so joining while
    // holding it could deadlock.
    stopThread();
    std::lock_guard lock(renderMutex_);
    running_ = false;
    open_ = false;
}

AudioStreamInfo FakeAudioDevice::info() const
{
    AudioStreamInfo info;
    info.sampleRate = shared_->canChooseRate ? config_.preferredRate : shared_->sampleRate;
    info.bufferFrames = shared_->bufferFrames;
    info.inputChannels = shared_->inputChannels;
    info.outputChannels = 2;
    info.api = "fake";
    if (info.inputChannels > 0 && !shared_->inputName.empty()) {
        info.inputName = shared_->inputName;
        info.inputUID = "fake:" + shared_->inputName;
    }
    info.outputName = shared_->outputName;
    return info;
}

std::string FakeAudioDevice::lastError() const
{
    std::lock_guard lock(errorMutex_);
    return lastError_;
}

void FakeAudioDevice::setEventHandler(std::function<void(AudioDeviceEvent)> handler)
{
    std::lock_guard lock(handlerMutex_);
    handler_ = std::move(handler);
}

bool FakeAudioDevice::render(const float* inL, const float* inR, float* outL, float* outR, unsigned frames)
{
    std::lock_guard lock(renderMutex_);
    if (!running_)
        return false;
    const float* in[2] = {inL, inR ? inR : inL};
    float* out[2] = {outL, outR};
    // Without inR the block is mono, though both pointers are valid. Otherwise the device's
    // channel count applies, capped at the two buffers: 6 gives 2.
    const unsigned channels = inR ? std::min(shared_->inputChannels, 2u) : 1u;
    render_(context_, AudioBlock{in, channels, out, 2, frames, shared_->xrunEveryBlock.load()});
    return true;
}

void FakeAudioDevice::sendEvent(AudioDeviceEvent event)
{
    // Held through the call, so once setEventHandler() returns, the handler it replaced is no
    // longer running on another thread.
    std::lock_guard lock(handlerMutex_);
    if (handler_)
        handler_(event);
}

} // namespace sorv::test
