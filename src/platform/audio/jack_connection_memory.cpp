/*
 * Keeps a list of pairs, a port of ours and its peer, in step with the server's graph. At an open
 * restore() comes first: it loads the list once and replays it through connect(), which
 * portRegistered(), meetPorts() and followPhysical() also use. made(), broken() and forget() edit
 * the list directly and raise unsaved_; remember() then merges it with what the server shows, and
 * is the one place that saves it. seenMade_, vanished_ and breaking_ carry what one look found
 * over to the next.
 */
#include "platform/audio/jack_connection_memory.h"

#include "platform/audio/jack_ports.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace sorv {

namespace {

template <typename Item>
bool contains(const std::vector<Item>& list, const Item& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Our port of that short name, registered now.
const JackConnectionMemory::Port* findPort(const JackConnectionMemory::Ports& ports, const std::string& name)
{
    const auto it = std::find_if(ports.begin(), ports.end(),
                                 [&](const JackConnectionMemory::Port& port) { return port.name == name; });
    return it == ports.end() ? nullptr : &*it;
}

bool isSelf(jack_client_t* client, const std::string& peer)
{
    return jackPortIsOf(client, peer, jack_get_client_name(client));
}

} // namespace

JackConnectionMemory::JackConnectionMemory(JackClientServices services) : services_(std::move(services)) {}

bool JackConnectionMemory::restore(jack_client_t* client, const Ports& ports)
{
    seenMade_.clear(); // a new client: nothing of it was seen made yet
    vanished_.clear();
    breaking_.clear();
    if (!loaded_) {
        remembered_ = services_.loadConnections ? services_.loadConnections() : std::nullopt;
        if (services_.loadMetPorts)
            for (std::string& port : services_.loadMetPorts())
                met_.insert(std::move(port));
        loaded_ = true;
    }
    // A stored empty list differs from none: the loop below then connects nothing, and the caller
    // still hears true and does not wire the first open.
    if (!remembered_)
        return false;
    for (const Connection& connection : *remembered_)
        connect(client, ports, connection);
    return true;
}

void JackConnectionMemory::startRemembering()
{
    remembered_.emplace();
}

void JackConnectionMemory::connect(jack_client_t* client, const Ports& ports, const Connection& connection) const
{
    const auto& [ours, peer] = connection;
    const Port* own = findPort(ports, ours);
    if (!client || !own || isSelf(client, peer))
        return;
    // The list holds our short names only, so it still fits when the client runs under another
    // name.
    const std::string full = std::string(jack_get_client_name(client)) + ":" + ours;
    // jack_connect takes the source first, so for our input the peer leads. Its result is ignored:
    // a failed attempt leaves the list as it was.
    if (own->input)
        jack_connect(client, peer.c_str(), full.c_str());
    else
        jack_connect(client, full.c_str(), peer.c_str());
}

JackConnectionMemory::Connections JackConnectionMemory::current(jack_client_t* client, const Ports& ports)
{
    Connections list;
    for (const Port& port : ports)
        for (std::string& peer : jackPeers(client, port.port))
            if (!isSelf(client, peer))
                list.emplace_back(port.name, std::move(peer));
    return list;
}

void JackConnectionMemory::remember(jack_client_t* client, const Ports& ports, bool lastLook)
{
    using Clock = std::chrono::steady_clock;
    Connections now = current(client, ports);
    // Once the server no longer shows a broken connection its mark goes, so the same one made
    // later by the user counts again.
    std::erase_if(breaking_, [&](const Connection& connection) { return !contains(now, connection); });
    std::erase_if(now, [&](const Connection& connection) { return contains(breaking_, connection); });
    // Copied before the loop adds kept connections to now: seenMade_ must hold only what the
    // server showed, or a connection that was never made could be judged broken.
    Connections made = now;
    std::erase_if(vanished_, [&](const auto& entry) { return contains(made, entry.first); });
    if (remembered_)
        for (const Connection& old : *remembered_) {
            if (contains(now, old) || isSelf(client, old.second))
                continue;
            const bool bothThere = findPort(ports, old.first) && jack_port_by_name(client, old.second.c_str());
            // After the first look that misses it, a connection is no longer in seenMade_; its
            // vanished_ entry keeps it under judgement.
            if (bothThere && (contains(seenMade_, old) || vanished_.contains(old))) {
                // Gone while both ends stay: the user's doing once it holds a while (a client
                // that deactivates on its way out drops its connections before its ports).
                const auto [since, fresh] = vanished_.try_emplace(old, Clock::now());
                // try_emplace leaves an earlier time in place. Missed at 0 ms, the connection is
                // fresh and kept; at 400 ms it is still kept; at 1000 ms it is dropped.
                if (lastLook || (!fresh && Clock::now() - since->second >= kBrokenAfter)) {
                    vanished_.erase(since);
                    continue;
                }
            } else {
                // The wait ends here, and starts again only after a look has seen the connection
                // made.
                vanished_.erase(old);
            }
            now.push_back(old);
        }
    seenMade_ = std::move(made);
    // unsaved_ covers edits the comparison can't see: with A and B remembered, broken() on A
    // leaves B, and a look that finds just B would count as no change.
    if (remembered_ == now && !unsaved_)
        return;
    remembered_ = now;
    unsaved_ = false;
    if (services_.saveConnections)
        services_.saveConnections(now);
}

void JackConnectionMemory::forget(jack_client_t* client, const std::vector<std::string>& ours,
                                  const std::string& owner, const std::vector<std::string>& kept)
{
    if (!remembered_)
        return;
    unsaved_ |= std::erase_if(*remembered_, [&](const Connection& connection) {
        return contains(ours, connection.first) && !contains(kept, connection.second) &&
            jackPortIsOf(client, connection.second, owner);
    }) > 0;
}

void JackConnectionMemory::made(const Connections& connections)
{
    // Made again after the client broke it: what the server shows of it from now on is this one.
    for (const Connection& connection : connections)
        std::erase(breaking_, connection);
    if (!remembered_)
        return;
    for (const Connection& connection : connections)
        if (!contains(*remembered_, connection)) {
            remembered_->push_back(connection);
            unsaved_ = true;
        }
}

void JackConnectionMemory::broken(const Connections& connections)
{
    for (const Connection& connection : connections) {
        if (remembered_)
            unsaved_ |= std::erase(*remembered_, connection) > 0;
        // remember() walks remembered connections only, so an entry left here would keep judging()
        // true.
        vanished_.erase(connection);
        if (!contains(breaking_, connection))
            breaking_.push_back(connection);
    }
}

void JackConnectionMemory::portRegistered(jack_client_t* client, const Ports& ports, const std::string& name)
{
    if (remembered_)
        for (const Connection& connection : *remembered_)
            if (connection.first == name)
                connect(client, ports, connection);
    followPhysical(client, ports);
}

void JackConnectionMemory::followPhysical(jack_client_t* client, const Ports& ports)
{
    bool met = false;
    for (const Port& port : ports) {
        if (!port.follow)
            continue;
        const auto physical =
            jackPorts(client, port.type.c_str(), JackPortIsPhysical | (port.input ? JackPortIsOutput : JackPortIsInput));
        for (const std::string& other : physical) {
            // met_ holds peer names, not pairs: the first following port that matches a new
            // physical port takes it, and later ones skip it.
            if (met_.count(other) || isSelf(client, other))
                continue;
            connect(client, ports, {port.name, other});
            met_.insert(other);
            met = true;
        }
    }
    if (met && services_.saveMetPorts)
        services_.saveMetPorts({met_.begin(), met_.end()});
}

void JackConnectionMemory::meetPorts(jack_client_t* client, const Ports& ports,
                                     const std::vector<std::string>& registered)
{
    // Limited to the ports just registered: replaying the whole list would remake a connection the
    // user broke less than kBrokenAfter ago, which is still remembered.
    if (remembered_)
        for (const Connection& connection : *remembered_)
            if (contains(registered, connection.second))
                connect(client, ports, connection);
    followPhysical(client, ports);
}

} // namespace sorv
