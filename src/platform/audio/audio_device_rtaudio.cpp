/*
 * Plays and records through RtAudio on PulseAudio or ALSA, and supplies that device as the JACK
 * device's fallback. Opening tries one API after the other and keeps the RtAudio object whose
 * stream opened; once started, RtAudio's own thread calls rtCallback, which hands the buffers to
 * the render function without taking a lock. A watcher thread polls the started stream, closes one
 * that died and reports that, or a vanished input, to the event handler. mutex_ guards the stream
 * and its description, watchMutex_ the watcher's wake-up flags, handlerMutex_ the handler; where
 * mutex_ and watchMutex_ are held together, mutex_ is taken first.
 */
#include "platform/audio/audio_device_rtaudio.h"

#include "platform/audio/audio_device_jack.h"
#include "platform/audio/audio_library_messages.h"

#include <rtaudio/RtAudio.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace sorv {

namespace {

// Sizes rtCallback's pointer arrays; tryOpen() clamps both channel counts to it, which keeps the
// callback's loops inside them.
constexpr unsigned kMaxChannels = 2;

// RtAudio has no error type for a busy device, so the message text decides, whatever its case:
// "Device or resource busy" gives busy, a text without that word gives failed.
AudioDeviceStatus statusFor(const std::string& message)
{
    std::string lower = message;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return lower.find("busy") != std::string::npos ? AudioDeviceStatus::busy : AudioDeviceStatus::failed;
}

// Only APIs compiled into RtAudio are listed, because RtAudio, asked for one it lacks, goes on to
// pick another by itself.
std::vector<RtAudio::Api> apiOrder()
{
    std::vector<RtAudio::Api> compiled;
    RtAudio::getCompiledApi(compiled);
    std::vector<RtAudio::Api> order;
    for (RtAudio::Api api : {RtAudio::LINUX_PULSE, RtAudio::LINUX_ALSA})
        if (std::find(compiled.begin(), compiled.end(), api) != compiled.end())
            order.push_back(api);
    return order;
}

// RtAudio's error callback carries no context. Errors past opening also show up as a stream that
// stops running, which the watcher sees, so the callback only has to keep RtAudio from throwing.
void rtErrorCallback(RtAudioError::Type, const std::string&)
{}

} // namespace

std::unique_ptr<AudioDevice> makeSystemAudioDevice(std::shared_ptr<JackClient> jack)
{
    return std::make_unique<JackAudioDevice>(std::move(jack), std::make_unique<RtAudioDevice>());
}

// The watcher may run before this body does. It is the last member declared, so the mutexes and
// flags it uses already exist.
RtAudioDevice::RtAudioDevice() : watcher_([this] { watch(); })
{
    routeAudioLibraryMessagesToLog();
}

RtAudioDevice::~RtAudioDevice()
{
    {
        std::lock_guard lock(watchMutex_);
        stopWatch_ = true;
    }
    watchWake_.notify_all();
    // watchMutex_ is released by now, as the watcher needs it to see the flag. The stream is
    // closed after the join, when the watcher can no longer touch it.
    watcher_.join();
    close();
}

int RtAudioDevice::rtCallback(void* out, void* in, unsigned frames, double, unsigned int status, void* user) noexcept
{
    auto* self = static_cast<RtAudioDevice*>(user);
    // Non-interleaved buffers: channel c starts at c × frames.
    const float* inputs[kMaxChannels] = {};
    float* outputs[kMaxChannels] = {};
    for (unsigned c = 0; c < self->inChannels_; ++c)
        inputs[c] = in ? static_cast<const float*>(in) + std::size_t(c) * frames : nullptr;
    for (unsigned c = 0; c < self->outChannels_; ++c)
        outputs[c] = static_cast<float*>(out) + std::size_t(c) * frames;
    const bool xrun = status != 0;
    if (xrun)
        self->xruns_.fetch_add(1, std::memory_order_relaxed);
    const AudioBlock block{
        in ? inputs : nullptr, in ? self->inChannels_ : 0u, outputs, self->outChannels_, frames, xrun};
    // Called unchecked: open() must have been given a render function that is not null.
    self->render_(self->context_, block);
    return 0;
}

AudioDeviceStatus RtAudioDevice::tryOpen(int apiValue, const AudioDeviceConfig& config)
{
    const auto api = static_cast<RtAudio::Api>(apiValue);
    auto rt = std::make_unique<RtAudio>(api);
    rt->showWarnings(false);
    const unsigned count = rt->getDeviceCount();
    if (count == 0) {
        lastError_ = RtAudio::getApiName(api) + ": no devices";
        return AudioDeviceStatus::failed;
    }
    const std::string apiName = RtAudio::getApiName(api);

    // Each device is probed once.
    std::vector<RtAudio::DeviceInfo> devices(count);
    // Whether info() has asked about a device, not whether the answer was usable, which is
    // DeviceInfo's own probed; a failed probe is not repeated either.
    std::vector<bool> probed(count, false);
    const auto info = [&](unsigned d) -> const RtAudio::DeviceInfo& {
        if (!probed[d]) {
            devices[d] = rt->getDeviceInfo(d);
            probed[d] = true;
        }
        return devices[d];
    };
    // count is at least 1 here, so count - 1 can't wrap, and the clamp keeps both defaults valid
    // as indexes into devices.
    unsigned outDevice = std::min(rt->getDefaultOutputDevice(), count - 1);
    unsigned inDevice = std::min(rt->getDefaultInputDevice(), count - 1);
    const std::string prefix = apiName + ":";
    // An input UID is the API's name, a colon and the device's name: under "alsa:", the UID
    // "alsa:hw:1,0" looks for "hw:1,0". A UID of another API, or of a device not found, leaves the
    // default input chosen.
    if (config.inputUID.rfind(prefix, 0) == 0) {
        const std::string wanted = config.inputUID.substr(prefix.size());
        for (unsigned d = 0; d < count; ++d) {
            const RtAudio::DeviceInfo& di = info(d);
            if (di.probed && di.inputChannels > 0 && di.name == wanted) {
                inDevice = d;
                break;
            }
        }
    }
    const RtAudio::DeviceInfo outInfo = info(outDevice);
    const RtAudio::DeviceInfo inInfo = info(inDevice);
    if (!outInfo.probed || outInfo.outputChannels == 0) {
        lastError_ = apiName + ": no output device";
        return AudioDeviceStatus::failed;
    }

    // The config's rate wins if the device lists it or lists none, then 48000, then the device's
    // own preference. Asked for 44100, a device listing 48000 and 96000 gets 48000, and one
    // listing only 96000 gets its preferred rate.
    unsigned rate = outInfo.preferredSampleRate;
    const auto& rates = outInfo.sampleRates;
    if (std::find(rates.begin(), rates.end(), config.preferredRate) != rates.end() || rates.empty())
        rate = config.preferredRate;
    else if (std::find(rates.begin(), rates.end(), 48000u) != rates.end())
        rate = 48000;
    if (rate == 0)
        rate = config.preferredRate;

    RtAudio::StreamParameters outParams;
    outParams.deviceId = outDevice;
    outParams.nChannels = std::min(kMaxChannels, outInfo.outputChannels);
    RtAudio::StreamParameters inParams;
    // A missing or unusable input does not fail the open: the stream is then opened for output
    // alone.
    const bool hasInput = config.openInput && inInfo.probed && inInfo.inputChannels > 0;
    inParams.deviceId = inDevice;
    inParams.nChannels = hasInput ? std::min(kMaxChannels, inInfo.inputChannels) : 0;

    RtAudio::StreamOptions options;
    // rtCallback computes each channel's start from this layout, so the flag and that arithmetic
    // must change together.
    options.flags = RTAUDIO_NONINTERLEAVED;
    options.streamName = config.clientName;
    unsigned frames = config.bufferFrames;

    // rtCallback reads these without a lock, so they are set before a stream exists that could
    // call it.
    inChannels_ = inParams.nChannels;
    outChannels_ = outParams.nChannels;
    try {
        rt->openStream(&outParams, hasInput ? &inParams : nullptr, RTAUDIO_FLOAT32, rate, &frames,
                       &RtAudioDevice::rtCallback, this, &options, &rtErrorCallback);
    } catch (const RtAudioError& e) {
        lastError_ = e.getMessage();
        return statusFor(lastError_);
    }
    if (!rt->isStreamOpen()) {
        lastError_ = apiName + ": stream did not open";
        return AudioDeviceStatus::failed;
    }
    info_ = {};
    info_.sampleRate = rt->getStreamSampleRate();
    info_.bufferFrames = frames;
    info_.inputChannels = inChannels_;
    info_.outputChannels = outChannels_;
    info_.api = apiName;
    info_.inputName = hasInput ? inInfo.name : std::string();
    // Built as in inputs(), so it can be passed back as the config's inputUID.
    info_.inputUID = hasInput ? apiName + ":" + inInfo.name : std::string();
    info_.outputName = outInfo.name;
    openInputName_ = info_.inputName;
    rt_ = std::move(rt);
    return AudioDeviceStatus::ok;
}

AudioDeviceStatus RtAudioDevice::open(const AudioDeviceConfig& config, AudioRenderFn render, void* context)
{
    std::lock_guard lock(mutex_);
    // A stream already open is left as it is: the new config, render function and context are not
    // taken over.
    if (rt_ && rt_->isStreamOpen())
        return AudioDeviceStatus::ok;
    closeLocked();
    render_ = render;
    context_ = context;
    xruns_.store(0);
    AudioDeviceStatus status = AudioDeviceStatus::failed;
    // If no API opens, the caller gets the status and message of the last one tried; with no API
    // to try, the status stays failed.
    for (RtAudio::Api api : apiOrder()) {
        try {
            status = tryOpen(api, config);
        } catch (const RtAudioError& e) {
            lastError_ = e.getMessage();
            status = statusFor(lastError_);
        }
        if (status == AudioDeviceStatus::ok) {
            ++streamGeneration_;
            return AudioDeviceStatus::ok;
        }
    }
    return status;
}

bool RtAudioDevice::isOpen() const
{
    std::lock_guard lock(mutex_);
    return rt_ && rt_->isStreamOpen();
}

AudioDeviceStatus RtAudioDevice::start()
{
    std::lock_guard lock(mutex_);
    if (!rt_ || !rt_->isStreamOpen())
        return AudioDeviceStatus::failed;
    try {
        rt_->startStream();
    } catch (const RtAudioError& e) {
        lastError_ = e.getMessage();
        return statusFor(lastError_);
    }
    started_ = rt_->isStreamRunning();
    if (started_) {
        {
            std::lock_guard watchLock(watchMutex_);
            streamStarted_ = true;
        }
        watchWake_.notify_all();
    }
    return started_ ? AudioDeviceStatus::ok : AudioDeviceStatus::failed;
}

void RtAudioDevice::close()
{
    std::lock_guard lock(mutex_);
    closeLocked();
}

// The caller holds mutex_. An error while closing is only recorded, and the RtAudio object is
// destroyed either way; calling this with nothing open is harmless.
void RtAudioDevice::closeLocked()
{
    started_ = false;
    if (!rt_)
        return;
    try {
        // Nothing needs to drain: the stream is going away.
        if (rt_->isStreamRunning())
            rt_->abortStream();
        if (rt_->isStreamOpen())
            rt_->closeStream();
    } catch (const RtAudioError& e) {
        lastError_ = e.getMessage();
    }
    rt_.reset();
}

AudioStreamInfo RtAudioDevice::info() const
{
    std::lock_guard lock(mutex_);
    return info_;
}

bool RtAudioDevice::canChooseRate() const
{
    return true; // PulseAudio and ALSA take the rate asked for
}

std::vector<AudioInputInfo> RtAudioDevice::inputs()
{
    // Each API is listed through an RtAudio object of its own, so mutex_ isn't needed and an open
    // stream isn't touched. An API that throws keeps the devices it had already given.
    std::vector<AudioInputInfo> list;
    for (RtAudio::Api api : apiOrder()) {
        try {
            RtAudio rt(api);
            rt.showWarnings(false);
            const std::string apiName = RtAudio::getApiName(api);
            for (unsigned d = 0, n = rt.getDeviceCount(); d < n; ++d) {
                const RtAudio::DeviceInfo di = rt.getDeviceInfo(d);
                if (di.probed && di.inputChannels > 0)
                    list.push_back({apiName + ":" + di.name, di.name, apiName});
            }
        } catch (const RtAudioError&) {}
    }
    return list;
}

void RtAudioDevice::setEventHandler(std::function<void(AudioDeviceEvent)> handler)
{
    std::lock_guard lock(handlerMutex_);
    handler_ = std::move(handler);
}

std::string RtAudioDevice::lastError() const
{
    std::lock_guard lock(mutex_);
    return lastError_;
}

void RtAudioDevice::emitEvent(AudioDeviceEvent event)
{
    // Held during the call, so setEventHandler() waits for a running handler to end, and a handler
    // must not call setEventHandler() itself.
    std::lock_guard lock(handlerMutex_);
    if (handler_)
        handler_(event);
}

void RtAudioDevice::watch()
{
    using namespace std::chrono_literals;
    int tick = 0;
    int missingChecks = 0;
    for (;;) {
        {
            bool idle;
            {
                std::lock_guard lock(mutex_);
                idle = !started_;
            }
            // A start that came after idle was read has set streamStarted_ under this mutex, so
            // the wait below returns at once instead of sleeping through it.
            std::unique_lock lock(watchMutex_);
            // With no stream started (the device of a screen on JACK) there is nothing to look at
            // until one starts.
            if (idle)
                watchWake_.wait(lock, [this] { return stopWatch_ || streamStarted_; });
            streamStarted_ = false;
            if (watchWake_.wait_for(lock, 200ms, [this] { return stopWatch_; }))
                return;
        }
        ++tick;
        bool died = false, watchDevice = false;
        std::uint64_t deadStream = 0;
        std::string apiInUse, inputName;
        {
            std::lock_guard lock(mutex_);
            if (started_ && rt_ && !rt_->isStreamRunning()) {
                // Nobody here stopped it: the server took it away.
                started_ = false;
                // mutex_ is let go before the close below, so another thread may reopen in
                // between; that raises streamGeneration_, and the new stream is spared.
                deadStream = streamGeneration_;
                died = true;
            }
            watchDevice = started_ && !openInputName_.empty();
            apiInUse = info_.api;
            inputName = openInputName_;
        }
        if (died) {
            {
                std::lock_guard lock(mutex_);
                if (streamGeneration_ == deadStream) // not closed and reopened meanwhile
                    closeLocked();
            }
            // Told without mutex_ held, so the handler can call the device's other methods, such
            // as open().
            emitEvent(AudioDeviceEvent::interruptionBegan);
        }
        if (!watchDevice) {
            missingChecks = 0;
        } else if (tick % 10 == 0) {
            // A device we hold open may fail its probe, so only its name counts, and only a name
            // missing from two lists in a row (two seconds apart) counts as unplugged.
            bool present = false;
            try {
                RtAudio rt(RtAudio::getCompiledApiByName(apiInUse));
                rt.showWarnings(false);
                for (unsigned d = 0, n = rt.getDeviceCount(); d < n && !present; ++d)
                    present = rt.getDeviceInfo(d).name == inputName;
            } catch (const RtAudioError&) {
                present = true; // no verdict
            }
            missingChecks = present ? 0 : missingChecks + 1;
            // Equality makes this one event for each disappearance: a third miss counts 3 and
            // stays silent, until the name shows up again and resets the count.
            if (missingChecks == 2)
                emitEvent(AudioDeviceEvent::oldDeviceUnavailable);
        }
    }
}

} // namespace sorv
