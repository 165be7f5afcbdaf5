#include "platform/audio/jack_client.h"

#include "platform/audio/audio_library_messages.h"
#include "platform/audio/jack_ports.h"
#include "platform/audio/jack_socket_lock.h"
#include "platform/audio/jack_uncancelled.h"
#include "platform/base/event_log.h"
#include "platform/realtime/realtime.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace sorv {

namespace {

using namespace std::chrono_literals;

constexpr auto kFirstBackoff = 250ms;
constexpr auto kLongestBackoff = 4000ms;
// How long the watcher lets connection changes settle before it remembers them.
constexpr auto kSettle = 200ms;
// The longest the idle watcher sleeps between looks at its flags.
constexpr auto kIdleWatch = 1000ms;

// Waits (bounded) until `done` holds, and says whether it does; for handshakes with the
// real-time thread.
template <typename Done>
bool waitBriefly(Done done)
{
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    while (!done() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(200us);
    return done();
}

bool contains(const std::vector<std::string>& list, const std::string& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

} // namespace

JackClient::Services JackClient::rememberingNothing()
{
    Services services;
    services.loadConnections = [] { return std::optional<Connections>(); };
    services.saveConnections = [](const Connections&) {};
    services.loadMetPorts = [] { return std::vector<std::string>(); };
    services.saveMetPorts = [](const std::vector<std::string>&) {};
    return services;
}

std::shared_ptr<JackClient> startJackClient(std::string name, JackClientServices services,
                                            std::optional<std::chrono::milliseconds> restAfter)
{
    auto client = std::make_shared<JackClient>(std::move(name), std::move(services), restAfter);
    client->openSoon();
    return client;
}

JackClient::JackClient(std::string name, Services services, std::optional<std::chrono::milliseconds> restAfter)
    : name_(std::move(name)), memory_(std::move(services)), restAfter_(restAfter),
      mix_(new float[kChannels * kMixFrames]()), watcher_([this] { watch(); })
{
    routeAudioLibraryMessagesToLog();
}

JackClient::~JackClient()
{
    retire();
}

void JackClient::retire()
{
    std::call_once(retireOnce_, [this] {
        retired_.store(true);
        {
            std::lock_guard lock(watchMutex_);
            stopWatch_ = true;
        }
        watchWake_.notify_all();
        watcher_.join();
        waitForShutdownThread();
        std::lock_guard lock(mutex_);
        if (client_.load() && !dead_.load())
            saveConnectionsLocked(true);
        closeLocked();
    });
}

// ---- Opening and closing ----

bool JackClient::open()
{
    const bool opened = openNow();
    if (!opened && !retired_.load()) {
        std::lock_guard lock(watchMutex_);
        if (!looking_) {
            looking_ = true;
            backoff_ = kFirstBackoff;
        }
    }
    watchWake_.notify_all();
    return opened;
}

// A client the server shut down is not open: the watcher closes it before another opens.
bool JackClient::openNow()
{
    std::lock_guard lock(mutex_);
    if (dead_.load() || retired_.load())
        return false;
    return client_.load() != nullptr || openLocked();
}

void JackClient::openSoon()
{
    {
        std::lock_guard lock(watchMutex_);
        openAsked_ = true;
    }
    watchWake_.notify_all();
}

void JackClient::stopLooking()
{
    std::lock_guard lock(watchMutex_);
    looking_ = false;
}

bool JackClient::openLocked()
{
    jack_status_t status{};
    jack_client_t* client = nullptr;
    {
        const JackSocketLock socketLock;
        client = jack_client_open(name_.c_str(), JackNoStartServer, &status);
    }
    if (!client) {
        audioLibraryMessageFilter().serverAway(); // libjack says the same at every look: once is enough
        return false;
    }
    audioLibraryMessageFilter().serverAnswered();
    for (std::size_t p = 0; p < ports_.size(); ++p) {
        const bool input = p < std::size_t(kChannels);
        ports_[p].store(jack_port_register(client, kPortNames[p], JACK_DEFAULT_AUDIO_TYPE,
                                           input ? JackPortIsInput : JackPortIsOutput, 0));
    }
    for (ExtraPort& extra : extraPorts_)
        if (!extra.name.empty())
            extra.port.store(jack_port_register(client, extra.name.c_str(), extra.type.c_str(), extra.flags, 0));
    jack_set_process_callback(client, uncancelled<&JackClient::process>, this);
    jack_set_buffer_size_callback(client, uncancelled<&JackClient::bufferSizeChanged>, this);
    jack_set_sample_rate_callback(client, uncancelled<&JackClient::sampleRateChanged>, this);
    jack_set_xrun_callback(client, uncancelled<&JackClient::xrun>, this);
    jack_set_port_connect_callback(client, uncancelled<&JackClient::portConnected>, this);
    jack_set_graph_order_callback(client, uncancelled<&JackClient::graphSwitched>, this);
    jack_set_port_registration_callback(client, uncancelled<&JackClient::portRegistered>, this);
    jack_on_info_shutdown(client, uncancelled<&JackClient::shutdown>, this);
    sampleRate_.store(jack_get_sample_rate(client));
    bufferFrames_.store(jack_get_buffer_size(client));
    shutdownThread_.store(0);
    client_.store(client, std::memory_order_release);
    if (jack_activate(client) != 0) {
        closeLocked();
        return false;
    }
    restoreConnectionsLocked();
    lastLetGo_.reset();
    open_.store(true);
    return true;
}

void JackClient::closeLocked()
{
    jack_client_t* client = client_.exchange(nullptr);
    open_.store(false);
    if (!client)
        return;
    // A clock reading that saw the client finishes before the client goes.
    waitBriefly([&] { return clockReaders_.load() == 0; });
    for (auto& port : ports_)
        port.store(nullptr);
    for (ExtraPort& extra : extraPorts_)
        extra.port.store(nullptr);
    if (!dead_.load() && !resting_.load()) {
        // Deactivating and activating again lets the notification thread finish what the server
        // sent it before the close cuts it off; the close deactivates for good.
        jack_deactivate(client);
        jack_activate(client);
    }
    jack_client_close(client);
    dead_.store(false);
    resting_.store(false);
}

// ---- Resting out of the graph ----

bool JackClient::anySlotTakenLocked() const
{
    return std::any_of(slots_.begin(), slots_.end(), [](const Slot& slot) { return slot.taken.load(); });
}

void JackClient::restIfUnusedLocked()
{
    jack_client_t* client = client_.load();
    if (!restAfter_ || !lastLetGo_ || !client || dead_.load() || resting_.load() || anySlotTakenLocked() ||
        std::chrono::steady_clock::now() - *lastLetGo_ < *restAfter_)
        return;
    // The server drops the connections of a client that leaves its graph: they are remembered as
    // they stand, and nothing is remembered while the client rests (what the server tells of the
    // drop reaches the watcher, the caller, only once it rests).
    saveConnectionsLocked(true);
    if (jack_deactivate(client) == 0) {
        resting_.store(true);
        perfLog("jack.rest");
    } else {
        perfLog("jack.rest.refused");
    }
}

bool JackClient::wakeLocked()
{
    jack_client_t* client = client_.load();
    if (!client || !resting_.load())
        return true;
    const auto asked = std::chrono::steady_clock::now();
    if (jack_activate(client) != 0) {
        perfLog("jack.wake.refused");
        return false;
    }
    resting_.store(false);
    restoreConnectionsLocked();
    const auto took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - asked);
    perfLog("jack.wake", std::to_string(int(took.count() + 0.5)) + " ms");
    return true;
}

std::optional<jack_nframes_t> JackClient::lastCycleFrame() const
{
    // The count goes up before the client is read, so a close that sees no readers knows none
    // still holds the client it took away.
    clockReaders_.fetch_add(1);
    std::optional<jack_nframes_t> frame;
    if (jack_client_t* client = client_.load(); client && open_.load() && !dead_.load())
        frame = jack_last_frame_time(client);
    clockReaders_.fetch_sub(1);
    return frame;
}

// ---- Slots, hooks and extra ports ----

int JackClient::attach(AudioRenderFn render, void* context, bool input)
{
    std::lock_guard lock(mutex_);
    if (!wakeLocked())
        return kNotInGraph;
    for (int s = 0; s < kSlots; ++s) {
        Slot& slot = slots_[std::size_t(s)];
        if (slot.taken.load() && !(slot.abandoned.load() && slot.busy.load() == 0))
            continue;
        slot.abandoned.store(false);
        slot.render.store(render);
        slot.context.store(context);
        slot.input.store(input);
        slot.active.store(false);
        slot.taken.store(true);
        return s;
    }
    return kNoSlot;
}

void JackClient::enable(int slot)
{
    if (slot >= 0)
        slots_[std::size_t(slot)].active.store(true);
}

bool JackClient::detach(int index)
{
    if (index < 0)
        return true;
    Slot& slot = slots_[std::size_t(index)];
    // The real-time thread marks a slot busy before it checks it is active, so once it is inactive
    // and not busy, no cycle runs it any more.
    slot.active.store(false);
    const bool left = waitBriefly([&] { return slot.busy.load() == 0; });
    std::lock_guard lock(mutex_);
    lastLetGo_ = std::chrono::steady_clock::now();
    if (!left) {
        slot.abandoned.store(true);
        return false;
    }
    slot.taken.store(false);
    return true;
}

int JackClient::addProcessHook(ProcessHook hook, void* context)
{
    std::lock_guard lock(mutex_);
    for (int h = 0; h < kSlots; ++h) {
        Hook& entry = hooks_[std::size_t(h)];
        if (entry.hook.load())
            continue;
        entry.context.store(context);
        entry.hook.store(hook);
        entry.active.store(true);
        return h;
    }
    return -1;
}

void JackClient::removeProcessHook(int index)
{
    if (index < 0)
        return;
    Hook& entry = hooks_[std::size_t(index)];
    entry.active.store(false);
    waitBriefly([&] { return entry.busy.load() == 0; });
    std::lock_guard lock(mutex_);
    entry.hook.store(nullptr);
}

int JackClient::registerPort(const std::string& name, const char* type, unsigned long flags, bool followPhysical)
{
    std::lock_guard lock(mutex_);
    for (int p = 0; p < kMaxExtraPorts; ++p) {
        ExtraPort& extra = extraPorts_[std::size_t(p)];
        if (!extra.name.empty())
            continue;
        extra.name = name;
        extra.type = type;
        extra.flags = flags;
        extra.follow = followPhysical;
        if (jack_client_t* client = client_.load(); client && !dead_.load()) {
            extra.port.store(jack_port_register(client, name.c_str(), type, flags, 0), std::memory_order_release);
            if (!resting_.load()) // else connected as the client wakes
                memory_.portRegistered(client, portsLocked(), name);
        }
        return p;
    }
    return -1;
}

void JackClient::unregisterPort(int index)
{
    if (index < 0)
        return;
    std::lock_guard lock(mutex_);
    ExtraPort& extra = extraPorts_[std::size_t(index)];
    jack_port_t* port = extra.port.exchange(nullptr);
    if (jack_client_t* client = client_.load(); client && port)
        jack_port_unregister(client, port);
    extra.name.clear();
    extra.follow = false;
}

// ---- Connections and the input ----

JackConnectionMemory::Ports JackClient::portsLocked() const
{
    JackConnectionMemory::Ports list;
    for (std::size_t p = 0; p < ports_.size(); ++p)
        if (jack_port_t* port = ports_[p].load())
            list.push_back({kPortNames[p], port, JACK_DEFAULT_AUDIO_TYPE, p < std::size_t(kChannels), false});
    for (const ExtraPort& extra : extraPorts_)
        if (jack_port_t* port = extra.port.load(); port && !extra.name.empty())
            list.push_back({extra.name, port, extra.type, (extra.flags & JackPortIsInput) != 0, extra.follow});
    return list;
}

void JackClient::restoreConnectionsLocked()
{
    jack_client_t* client = client_.load();
    const JackConnectionMemory::Ports ports = portsLocked();
    if (!memory_.restore(client, ports)) {
        // Nothing was ever remembered: the first open, wired to the hardware.
        const auto sources = jackPorts(client, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | JackPortIsOutput);
        const auto sinks = jackPorts(client, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | JackPortIsInput);
        JackConnectionMemory::Connections wired;
        for (int c = 0; c < kChannels; ++c) {
            if (!sources.empty()) {
                const std::string& source = sources[std::min<std::size_t>(c, sources.size() - 1)];
                jack_connect(client, source.c_str(), jack_port_name(ports_[std::size_t(c)].load()));
                wired.emplace_back(kPortNames[std::size_t(c)], source);
            }
            if (std::size_t(c) < sinks.size()) {
                jack_connect(client, jack_port_name(ports_[std::size_t(kChannels + c)].load()),
                             sinks[std::size_t(c)].c_str());
                wired.emplace_back(kPortNames[std::size_t(kChannels + c)], sinks[std::size_t(c)]);
            }
        }
        inputChoice_ = std::string(); // the physical capture ports
        memory_.startRemembering();
        memory_.made(wired); // before the server shows it, which may go away first
        saveConnectionsLocked();
    }
    memory_.followPhysical(client, ports);
}

void JackClient::saveConnectionsLocked(bool lastLook)
{
    if (jack_client_t* client = client_.load(); client && !dead_.load() && !resting_.load())
        memory_.remember(client, portsLocked(), lastLook);
}

std::vector<AudioInputInfo> JackClient::inputs()
{
    std::lock_guard lock(mutex_);
    std::vector<AudioInputInfo> list;
    jack_client_t* client = client_.load();
    if (!client)
        return list;
    const std::string self = jack_get_client_name(client);
    for (const std::string& port : jackPorts(client, JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput)) {
        const jack_port_t* found = jack_port_by_name(client, port.c_str());
        if (!found || (jack_port_flags(found) & JackPortIsPhysical))
            continue; // gone meanwhile, or a physical capture port: "System Default" stands for those
        const std::string owner = jackPortOwner(client, port);
        if (owner == self)
            continue; // our own outputs are no input of ours
        if (std::none_of(list.begin(), list.end(), [&](const AudioInputInfo& i) { return i.name == owner; }))
            list.push_back({"jack:" + owner, owner, "jack"});
    }
    return list;
}

// The ports a choice stands for: the physical capture ports, or a client's audio outputs.
std::vector<std::string> JackClient::inputSourcesLocked(const std::string& choice) const
{
    jack_client_t* client = client_.load();
    if (!client || choice == jack_get_client_name(client))
        return {};
    if (choice.empty())
        return jackPorts(client, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | JackPortIsOutput);
    return jackPortsOf(client, choice, JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
}

void JackClient::selectInput(const std::string& wanted)
{
    std::lock_guard lock(mutex_);
    applyInputLocked(wanted);
}

void JackClient::useInput(const std::string& wanted)
{
    std::lock_guard lock(mutex_);
    if (!client_.load())
        return;
    if (!inputChoice_ && memory_.holdsConnections()) {
        inputChoice_ = wanted; // the routing restored at open stands for it
        return;
    }
    applyInputLocked(wanted);
}

void JackClient::applyInputLocked(const std::string& wanted)
{
    jack_client_t* client = client_.load();
    if (!client || inputChoice_ == wanted)
        return;
    const auto sources = inputSourcesLocked(wanted);
    if (sources.empty())
        return;
    // Disconnected by name, whether or not the server shows the connection yet (a connection
    // shows from the server's next cycle on).
    const auto previous = inputChoice_ ? inputSourcesLocked(*inputChoice_) : std::vector<std::string>{};
    JackConnectionMemory::Connections picked, dropped;
    for (int c = 0; c < kChannels; ++c) {
        const char* port = jack_port_name(ports_[std::size_t(c)].load());
        for (const std::string& peer : previous)
            if (!contains(sources, peer) && jack_disconnect(client, peer.c_str(), port) == 0)
                dropped.emplace_back(kPortNames[std::size_t(c)], peer);
        const std::string& source = sources[std::min<std::size_t>(c, sources.size() - 1)];
        jack_connect(client, source.c_str(), port);
        picked.emplace_back(kPortNames[std::size_t(c)], source);
    }
    memory_.broken(dropped);
    memory_.made(picked);
    // The input before is forgotten too where its client is away, so it does not come back with it.
    if (inputChoice_ && !inputChoice_->empty())
        memory_.forget(client, std::vector<std::string>(kPortNames.begin(), kPortNames.begin() + kChannels),
                       *inputChoice_, sources);
    inputChoice_ = wanted;
    saveConnectionsLocked();
}

std::vector<std::string> JackClient::inputPeers()
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> owners;
    jack_client_t* client = client_.load();
    if (!client)
        return owners;
    const auto chosen = inputChoice_ ? inputSourcesLocked(*inputChoice_) : std::vector<std::string>{};
    std::vector<std::string> others;
    for (int c = 0; c < kChannels; ++c)
        for (const std::string& peer : jackPeers(client, ports_[std::size_t(c)].load())) {
            auto& list = contains(chosen, peer) ? owners : others;
            const std::string owner = jackPortOwner(client, peer);
            if (!contains(owners, owner) && !contains(others, owner))
                list.push_back(owner);
        }
    owners.insert(owners.end(), others.begin(), others.end());
    return owners;
}

std::string JackClient::outputPeer()
{
    std::lock_guard lock(mutex_);
    jack_client_t* client = client_.load();
    if (!client)
        return {};
    const auto peers = jackPeers(client, ports_[kChannels].load());
    return peers.empty() ? std::string() : jackPortOwner(client, peers.front());
}

// ---- Subscribers ----

int JackClient::subscribe(std::function<void(AudioDeviceEvent)> handler)
{
    std::lock_guard lock(handlersMutex_);
    handlers_[++nextHandler_] = std::move(handler);
    return nextHandler_;
}

void JackClient::unsubscribe(int id)
{
    std::lock_guard lock(handlersMutex_);
    handlers_.erase(id);
}

int JackClient::subscribePorts(std::function<void()> handler)
{
    std::lock_guard lock(handlersMutex_);
    portHandlers_[++nextHandler_] = std::move(handler);
    return nextHandler_;
}

void JackClient::unsubscribePorts(int id)
{
    std::lock_guard lock(handlersMutex_);
    portHandlers_.erase(id);
}

void JackClient::tell(AudioDeviceEvent event)
{
    std::lock_guard lock(handlersMutex_);
    for (auto& [id, handler] : handlers_)
        handler(event);
}

// ---- The watcher ----

void JackClient::watch()
{
    for (;;) {
        bool tryOpen = false;
        {
            std::unique_lock lock(watchMutex_);
            const auto woken = [this] {
                return stopWatch_ || openAsked_ || dead_.load() || connectionsChanged_.load() || portsAppeared_.load();
            };
            // Timed even when nothing is looked for: a wake-up that went astray costs a second.
            if (looking_)
                watchWake_.wait_for(lock, backoff_, woken);
            else
                watchWake_.wait_for(lock, kIdleWatch, [&] { return woken() || looking_; });
            if (stopWatch_)
                return;
            const bool asked = std::exchange(openAsked_, false);
            tryOpen = looking_ || asked;
        }
        if (dead_.load())
            handleShutdown();
        if (tryOpen) {
            const bool opened = open_.load() || openNow();
            bool wasLooking;
            {
                std::lock_guard lock(watchMutex_);
                wasLooking = looking_;
                if (opened) {
                    looking_ = false;
                    backoff_ = kFirstBackoff;
                } else {
                    looking_ = true;
                    backoff_ = std::min<std::chrono::milliseconds>(backoff_ * 2, kLongestBackoff);
                }
            }
            if (opened && wasLooking)
                tell(AudioDeviceEvent::interruptionEnded);
        }
        if (portsAppeared_.exchange(false)) {
            std::vector<std::string> registered;
            {
                std::lock_guard lock(appearedMutex_);
                registered.swap(appeared_);
            }
            std::lock_guard lock(mutex_);
            if (jack_client_t* client = client_.load(); client && !dead_.load() && !resting_.load())
                memory_.meetPorts(client, portsLocked(), registered);
        }
        if (connectionsChanged_.load()) {
            std::this_thread::sleep_for(kSettle); // a burst of changes is remembered once
            connectionsChanged_.store(false); // a switch told from here on is looked at again
            std::lock_guard lock(mutex_);
            saveConnectionsLocked();
        } else {
            // A connection gone while both its ends stay is judged again (at most a second later).
            std::lock_guard lock(mutex_);
            if (memory_.judging())
                saveConnectionsLocked();
        }
        std::lock_guard lock(mutex_);
        restIfUnusedLocked();
    }
}

void JackClient::handleShutdown()
{
    waitForShutdownThread();
    {
        std::lock_guard lock(mutex_);
        closeLocked();
    }
    {
        std::lock_guard lock(watchMutex_);
        looking_ = true;
        backoff_ = kFirstBackoff;
    }
    tell(AudioDeviceEvent::serverGone);
}

// libjack's notification thread may still be busy with the server's last messages when it tells
// us the server is gone; closing the client cancels that thread, and cancelled midway it can leave
// one of libjack's locks taken for good. So the dead client is closed only once the thread that
// brought the notice has ended (it does when the server's socket closes), or after a bounded wait.
void JackClient::waitForShutdownThread() const
{
    const pid_t thread = shutdownThread_.load();
    if (thread <= 0 || thread == ::gettid())
        return;
    const std::string task = "/proc/self/task/" + std::to_string(thread);
    const auto deadline = std::chrono::steady_clock::now() + 3s;
    while (::access(task.c_str(), F_OK) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
}

// ---- JACK's callbacks ----

SORV_RT int JackClient::process(jack_nframes_t frames, void* arg) noexcept
{
    auto* self = static_cast<JackClient*>(arg);
    rt::RenderScope scope;
    const float* in[kChannels] = {};
    float* out[kChannels] = {};
    for (int c = 0; c < kChannels; ++c) {
        jack_port_t* input = self->ports_[std::size_t(c)].load(std::memory_order_relaxed);
        jack_port_t* output = self->ports_[std::size_t(kChannels + c)].load(std::memory_order_relaxed);
        if (!input || !output)
            return 0;
        in[c] = static_cast<const float*>(jack_port_get_buffer(input, frames));
        out[c] = static_cast<float*>(jack_port_get_buffer(output, frames));
    }
    const bool xrun = self->xrunPending_.exchange(false, std::memory_order_relaxed);
    float* mix[kChannels] = {self->mix_.get(), self->mix_.get() + kMixFrames};
    bool first = true;
    for (Slot& slot : self->slots_) {
        if (!slot.active.load())
            continue;
        slot.busy.store(1);
        if (slot.active.load() && (first || frames <= kMixFrames)) {
            const bool input = slot.input.load(std::memory_order_relaxed);
            const AudioBlock block{input ? in : nullptr, input ? unsigned(kChannels) : 0u, first ? out : mix,
                                   unsigned(kChannels), frames, xrun};
            slot.render.load(std::memory_order_relaxed)(slot.context.load(std::memory_order_relaxed), block);
            if (!first)
                for (int c = 0; c < kChannels; ++c)
                    for (jack_nframes_t f = 0; f < frames; ++f)
                        out[c][f] += mix[c][f];
            first = false;
        }
        slot.busy.store(0);
    }
    if (first)
        for (float* channel : out)
            std::memset(channel, 0, sizeof(float) * frames);
    for (Hook& hook : self->hooks_) {
        if (!hook.active.load())
            continue;
        hook.busy.store(1);
        if (hook.active.load())
            hook.hook.load(std::memory_order_relaxed)(hook.context.load(std::memory_order_relaxed), frames);
        hook.busy.store(0);
    }
    return 0;
}

int JackClient::bufferSizeChanged(jack_nframes_t frames, void* arg)
{
    static_cast<JackClient*>(arg)->bufferFrames_.store(frames);
    return 0;
}

int JackClient::sampleRateChanged(jack_nframes_t rate, void* arg)
{
    auto* self = static_cast<JackClient*>(arg);
    const double previous = self->sampleRate_.exchange(rate);
    if (previous != 0 && previous != double(rate))
        self->tell(AudioDeviceEvent::mediaReset);
    return 0;
}

int JackClient::xrun(void* arg)
{
    auto* self = static_cast<JackClient*>(arg);
    self->xruns_.fetch_add(1, std::memory_order_relaxed);
    self->xrunPending_.store(true, std::memory_order_relaxed);
    return 0;
}

void JackClient::shutdown(jack_status_t, const char*, void* arg)
{
    auto* self = static_cast<JackClient*>(arg);
    pid_t expected = 0;
    self->shutdownThread_.compare_exchange_strong(expected, ::gettid());
    self->dead_.store(true);
    self->wakeWatcher();
}

void JackClient::portConnected(jack_port_id_t, jack_port_id_t, int, void* arg)
{
    auto* self = static_cast<JackClient*>(arg);
    self->connectionsChanged_.store(true);
    self->wakeWatcher();
    self->tellPorts();
}

// A connection's notice comes as it is asked for, but the server shows it only from the cycle that
// switches to the new graph, which a busy server may run long after the watcher's look: the
// switch has the watcher, and the port subscribers, look again at the graph as it stands.
int JackClient::graphSwitched(void* arg)
{
    auto* self = static_cast<JackClient*>(arg);
    self->connectionsChanged_.store(true);
    self->wakeWatcher();
    self->tellPorts();
    return 0;
}

// The flag was set before: passing through the watcher's mutex orders it before the watcher's
// next look at its flags, so the notice can't fall between that look and its wait.
void JackClient::wakeWatcher()
{
    { std::lock_guard lock(watchMutex_); }
    watchWake_.notify_all();
}

// Each port registered is noted by name as it comes: a port that goes and comes back before the
// watcher looks is met again all the same.
void JackClient::portRegistered(jack_port_id_t id, int registered, void* arg)
{
    auto* self = static_cast<JackClient*>(arg);
    if (registered) {
        if (jack_client_t* client = self->client_.load(); client)
            if (const jack_port_t* port = jack_port_by_id(client, id)) {
                std::lock_guard lock(self->appearedMutex_);
                self->appeared_.emplace_back(jack_port_name(port));
            }
        self->portsAppeared_.store(true);
        self->wakeWatcher();
    }
    self->tellPorts();
}

void JackClient::tellPorts()
{
    std::lock_guard lock(handlersMutex_);
    for (auto& [id, handler] : portHandlers_)
        handler();
}

} // namespace sorv
