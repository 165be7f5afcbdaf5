/*
 * Runs the audio stream on a JACK client and turns to a second device when no JACK server answers.
 * open() makes that choice and records it in usingFallback_, which later calls follow. On the JACK
 * side, slot_ is the stream's place in the client, negative when it has none; start() enables it
 * and close() detaches it. mutex_ guards this state, while handlerMutex_ guards only the event
 * handler, so notifications need not wait for a slow open() or close().
 */
#include "platform/audio/audio_device_jack.h"

#include "platform/audio/jack_client.h"

namespace sorv {

namespace {

constexpr const char* kApi = "jack";

} // namespace

JackAudioDevice::JackAudioDevice(std::shared_ptr<JackClient> client, std::unique_ptr<AudioDevice> fallback)
    : fallback_(std::move(fallback))
{
    if (client)
        useClient(std::move(client));
    if (fallback_)
        fallback_->setEventHandler([this](AudioDeviceEvent event) { forward(event, true); });
}

// The subscriptions capture this, so they are dropped here, before the members they use are
// destroyed.
JackAudioDevice::~JackAudioDevice()
{
    close();
    if (client_) {
        client_->unsubscribe(subscription_);
        client_->unsubscribePorts(portSubscription_);
    }
    if (fallback_)
        fallback_->setEventHandler(nullptr);
}

void JackAudioDevice::useClient(std::shared_ptr<JackClient> client)
{
    client_ = std::move(client);
    subscription_ = client_->subscribe([this](AudioDeviceEvent event) { forward(event, false); });
    // On libjack's notification thread, which must not wait for the device's lock (held around
    // calls to the server): the handler alone is called.
    portSubscription_ = client_->subscribePorts([this] {
        std::lock_guard lock(handlerMutex_);
        if (handler_)
            handler_(AudioDeviceEvent::routeChanged);
    });
}

void JackAudioDevice::forward(AudioDeviceEvent event, bool fromFallback)
{
    // Only the side now in use is heard. With nothing open the flag is false, so the client's
    // events still get through.
    if (fromFallback != usingFallback_.load())
        return;
    std::lock_guard lock(handlerMutex_);
    if (handler_)
        handler_(event);
}

AudioDeviceStatus JackAudioDevice::open(const AudioDeviceConfig& config, AudioRenderFn render, void* context)
{
    std::lock_guard lock(mutex_);
    // Opening again while the stream is live changes nothing, not even when the config differs.
    if (slot_ >= 0 && client_->isOpen())
        return AudioDeviceStatus::ok;
    // The slot is left over from a server that went away. The clock is withdrawn first, then the
    // slot given back, before a new one is asked for.
    if (slot_ >= 0) {
        clock_.store(nullptr, std::memory_order_release);
        if (!client_->detach(slot_))
            renderHung_.store(true);
        slot_ = -1;
    }
    if (!client_)
        useClient(std::make_shared<JackClient>(config.clientName, JackClient::rememberingNothing()));
    if (client_->open()) {
        // JACK answers again, so the fallback is closed before this stream joins the client.
        if (usingFallback_)
            fallback_->close();
        usingFallback_ = false;
        slot_ = client_->attach(render, context, config.openInput);
        // Tested ahead of the general negative check so that it reports failed and not busy. slot_
        // goes back to -1, the value for no slot.
        if (slot_ == JackClient::kNotInGraph) {
            slot_ = -1;
            lastError_ = "jack: the server did not take the client back into its graph";
            return AudioDeviceStatus::failed;
        }
        if (slot_ < 0) {
            lastError_ = "jack: every render slot of the client is taken";
            return AudioDeviceStatus::busy;
        }
        input_ = config.openInput;
        // Published only once the slot is attached; the release store pairs with the acquire load
        // in cycleClock().
        clock_.store(client_.get(), std::memory_order_release);
        if (config.openInput)
            useInput(config.inputUID);
        return AudioDeviceStatus::ok;
    }
    lastError_ = "jack: no server answers";
    if (!fallback_)
        return AudioDeviceStatus::noServer;
    // The fallback's failed is reported as noServer because the client is still looking for a
    // server; busy passes through unchanged.
    const AudioDeviceStatus status = fallback_->open(config, render, context);
    usingFallback_ = status == AudioDeviceStatus::ok;
    if (usingFallback_)
        client_->stopLooking(); // the audio went elsewhere
    else
        lastError_ += "; " + fallback_->lastError();
    // The client goes on looking for a server, and says when one answers.
    return status == AudioDeviceStatus::failed ? AudioDeviceStatus::noServer : status;
}

// The first open takes the stored choice as the routing restored stands for it; a later open with
// another one (the user picked it) makes it the input. A choice of another API's device, or none,
// is the physical capture ports.
void JackAudioDevice::useInput(const std::string& uid)
{
    const std::string prefix = std::string(kApi) + ":";
    // "jack:system" gives "system", while "alsa:x" gives an empty name.
    const std::string wanted = uid.rfind(prefix, 0) == 0 ? uid.substr(prefix.size()) : std::string();
    if (!openedInput_)
        client_->useInput(wanted);
    else if (*openedInput_ != wanted)
        client_->selectInput(wanted);
    // Kept across close(), so reopening with the same choice leaves the routing alone: "jack:a"
    // twice calls useInput("a") once, and "jack:b" after it calls selectInput("b").
    openedInput_ = wanted;
}

bool JackAudioDevice::isOpen() const
{
    std::lock_guard lock(mutex_);
    if (usingFallback_)
        return fallback_->isOpen();
    return slot_ >= 0 && client_->isOpen();
}

AudioDeviceStatus JackAudioDevice::start()
{
    std::lock_guard lock(mutex_);
    if (usingFallback_)
        return fallback_->start();
    if (slot_ < 0 || !client_->isOpen())
        return AudioDeviceStatus::failed;
    // An attached slot is not started until here, which is what separates open() from start().
    client_->enable(slot_);
    return AudioDeviceStatus::ok;
}

void JackAudioDevice::close()
{
    std::lock_guard lock(mutex_);
    clock_.store(nullptr, std::memory_order_release);
    if (usingFallback_) {
        fallback_->close();
        usingFallback_ = false;
    }
    if (slot_ >= 0) {
        // renderHung_ is only ever set here and in open(), not cleared, so a later clean close
        // does not hide a callback that got stuck.
        if (!client_->detach(slot_))
            renderHung_.store(true);
        slot_ = -1;
    }
}

AudioStreamInfo JackAudioDevice::info() const
{
    std::lock_guard lock(mutex_);
    if (usingFallback_)
        return fallback_->info();
    AudioStreamInfo info;
    if (slot_ < 0)
        return info;
    info.sampleRate = client_->sampleRate();
    info.bufferFrames = client_->bufferFrames();
    info.inputChannels = input_ ? unsigned(JackClient::kChannels) : 0u;
    info.outputChannels = JackClient::kChannels;
    info.api = kApi;
    // Peers "a" and "b" give the name "a + b" and leave inputUID empty, since no single id would
    // describe both.
    if (input_) {
        // Every client feeding the inputs is named; one alone is also the route's input.
        const std::vector<std::string> peers = client_->inputPeers();
        for (const std::string& peer : peers)
            info.inputName += (info.inputName.empty() ? "" : " + ") + peer;
        if (peers.size() == 1)
            info.inputUID = std::string(kApi) + ":" + peers.front();
    }
    info.outputName = client_->outputPeer();
    return info;
}

bool JackAudioDevice::canChooseRate() const
{
    std::lock_guard lock(mutex_);
    return usingFallback_ && fallback_->canChooseRate(); // a JACK server sets its own rate
}

std::vector<AudioInputInfo> JackAudioDevice::inputs()
{
    std::lock_guard lock(mutex_);
    // Without a JACK server the fallback's inputs are listed, even if the fallback is not open.
    if (client_ && client_->isOpen())
        return client_->inputs();
    return fallback_ ? fallback_->inputs() : std::vector<AudioInputInfo>{};
}

void JackAudioDevice::setEventHandler(std::function<void(AudioDeviceEvent)> handler)
{
    std::lock_guard lock(handlerMutex_);
    handler_ = std::move(handler);
}

std::string JackAudioDevice::lastError() const
{
    std::lock_guard lock(mutex_);
    return usingFallback_ ? fallback_->lastError() : lastError_;
}

std::uint64_t JackAudioDevice::xruns() const
{
    std::lock_guard lock(mutex_);
    if (usingFallback_)
        return fallback_->xruns();
    return client_ ? client_->xruns() : 0;
}

std::optional<std::uint32_t> JackAudioDevice::cycleClock() const
{
    // Reads the atomic pointer and takes no lock, so it does not wait behind open() or close().
    // The client stays alive behind it because client_, once set, is not replaced while this
    // device exists.
    const JackClient* client = clock_.load(std::memory_order_acquire);
    if (!client)
        return std::nullopt;
    const std::optional<jack_nframes_t> frame = client->lastCycleFrame();
    return frame ? std::optional<std::uint32_t>(*frame) : std::nullopt;
}

} // namespace sorv
