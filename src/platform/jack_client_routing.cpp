// The process's JACK client's connections: made at open from what was remembered (or wired to the
// hardware the very first time), remembered as they change, the input picked, the physical ports
// a port follows. Everything here runs under the client's mutex on a non-real-time thread.

#include "platform/jack_client.h"
#include "platform/jack_ports.h"

#include <algorithm>

namespace sorv {

namespace {

bool isAudioInput(const std::string& shortName)
{
    return shortName.rfind("inport ", 0) == 0;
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

// Whether `shortName` is one of our ports registered now; `input` tells its direction.
bool JackClient::isOwnPortLocked(const std::string& shortName, bool* input) const
{
    for (std::size_t p = 0; p < ports_.size(); ++p)
        if (shortName == kPortNames[p]) {
            if (input)
                *input = isAudioInput(shortName);
            return ports_[p].load() != nullptr;
        }
    for (const ExtraPort& extra : extraPorts_)
        if (!extra.name.empty() && extra.name == shortName) {
            if (input)
                *input = (extra.flags & JackPortIsInput) != 0;
            return extra.port.load() != nullptr;
        }
    return false;
}

bool JackClient::isSelfLocked(const std::string& peer) const
{
    jack_client_t* client = client_.load();
    return client && jackPortOwner(client, peer) == jack_get_client_name(client);
}

void JackClient::connectLocked(const Connection& connection)
{
    jack_client_t* client = client_.load();
    const auto& [ours, peer] = connection;
    bool input = false;
    if (!client || !isOwnPortLocked(ours, &input) || isSelfLocked(peer))
        return;
    const std::string full = std::string(jack_get_client_name(client)) + ":" + ours;
    if (input)
        jack_connect(client, peer.c_str(), full.c_str());
    else
        jack_connect(client, full.c_str(), peer.c_str());
}

void JackClient::restoreConnectionsLocked()
{
    jack_client_t* client = client_.load();
    if (!loaded_) {
        remembered_ = services_.loadConnections ? services_.loadConnections() : std::nullopt;
        if (services_.loadMetPorts)
            for (std::string& port : services_.loadMetPorts())
                met_.insert(std::move(port));
        loaded_ = true;
    }
    if (remembered_) {
        for (const Connection& connection : *remembered_)
            connectLocked(connection);
    } else {
        // Nothing was ever remembered: the first open, wired to the hardware.
        const auto sources = jackPorts(client, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | JackPortIsOutput);
        const auto sinks = jackPorts(client, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | JackPortIsInput);
        for (int c = 0; c < kChannels; ++c) {
            if (!sources.empty())
                jack_connect(client, sources[std::min<std::size_t>(c, sources.size() - 1)].c_str(),
                             jack_port_name(ports_[std::size_t(c)].load()));
            if (std::size_t(c) < sinks.size())
                jack_connect(client, jack_port_name(ports_[std::size_t(kChannels + c)].load()),
                             sinks[std::size_t(c)].c_str());
        }
        inputChoice_ = std::string(); // the physical capture ports
        remembered_.emplace();
        saveConnectionsLocked();
    }
    followPhysicalLocked();
    const auto all = jackPorts(client, nullptr, 0);
    seenPorts_ = {all.begin(), all.end()};
}

JackClient::Connections JackClient::currentConnectionsLocked() const
{
    Connections list;
    jack_client_t* client = client_.load();
    if (!client)
        return list;
    auto add = [&](const std::string& ours, const jack_port_t* port) {
        for (std::string& peer : jackPeers(client, port))
            if (!isSelfLocked(peer))
                list.emplace_back(ours, std::move(peer));
    };
    for (std::size_t p = 0; p < ports_.size(); ++p)
        add(kPortNames[p], ports_[p].load());
    for (const ExtraPort& extra : extraPorts_)
        if (jack_port_t* port = extra.port.load())
            add(extra.name, port);
    return list;
}

// What is connected now, plus what was remembered of peers that have gone away with their client
// (they come back with it) and of our ports that are not registered now (MIDI switched off): only
// a connection the user broke is forgotten.
void JackClient::saveConnectionsLocked()
{
    jack_client_t* client = client_.load();
    if (!client || dead_.load())
        return;
    Connections now = currentConnectionsLocked();
    if (remembered_)
        for (const Connection& old : *remembered_)
            if (std::find(now.begin(), now.end(), old) == now.end() && !isSelfLocked(old.second) &&
                (!jack_port_by_name(client, old.second.c_str()) || !isOwnPortLocked(old.first)))
                now.push_back(old);
    if (remembered_ == now)
        return;
    remembered_ = now;
    if (services_.saveConnections)
        services_.saveConnections(now);
}

// Connects every following port to the physical ports of its type on the other side that the
// client meets for the first time. A port no following port takes is not met yet.
void JackClient::followPhysicalLocked()
{
    jack_client_t* client = client_.load();
    if (!client)
        return;
    bool met = false;
    for (const ExtraPort& extra : extraPorts_) {
        jack_port_t* port = extra.port.load();
        if (!port || !extra.follow)
            continue;
        const bool input = (extra.flags & JackPortIsInput) != 0;
        const auto physical =
            jackPorts(client, extra.type.c_str(), JackPortIsPhysical | (input ? JackPortIsOutput : JackPortIsInput));
        for (const std::string& other : physical) {
            if (met_.count(other) || isSelfLocked(other))
                continue;
            connectLocked({extra.name, other});
            met_.insert(other);
            met = true;
        }
    }
    if (met && services_.saveMetPorts)
        services_.saveMetPorts({met_.begin(), met_.end()});
}

// Ports registered on the server since the last look: a remembered peer that is back is
// connected again, a physical port met for the first time is followed.
void JackClient::meetNewPortsLocked()
{
    jack_client_t* client = client_.load();
    if (!client || dead_.load())
        return;
    const auto all = jackPorts(client, nullptr, 0);
    if (remembered_)
        for (const std::string& port : all)
            if (!seenPorts_.count(port))
                for (const Connection& connection : *remembered_)
                    if (connection.second == port)
                        connectLocked(connection);
    seenPorts_ = {all.begin(), all.end()};
    followPhysicalLocked();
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
    if (!inputChoice_ && remembered_ && !remembered_->empty()) {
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
    for (int c = 0; c < kChannels; ++c) {
        const char* port = jack_port_name(ports_[std::size_t(c)].load());
        for (const std::string& peer : previous)
            if (!contains(sources, peer))
                jack_disconnect(client, peer.c_str(), port);
        jack_connect(client, sources[std::min<std::size_t>(c, sources.size() - 1)].c_str(), port);
    }
    // The input before is forgotten too where its client is away, so it does not come back with it.
    if (remembered_ && inputChoice_ && !inputChoice_->empty())
        std::erase_if(*remembered_, [&](const Connection& connection) {
            return isAudioInput(connection.first) && !contains(sources, connection.second) &&
                jackPortOwner(client, connection.second) == *inputChoice_;
        });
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

} // namespace sorv
