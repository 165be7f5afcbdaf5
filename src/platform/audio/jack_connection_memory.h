#pragma once

// What the process's JACK client remembers of its ports' connections, by port name, through
// JackClientServices (so across launches): every connection of its ports, made again at each open
// and whenever a remembered peer's port appears on the server again (each time it does: a client
// that leaves and comes back is connected again); and the physical ports a following port (MIDI
// from a keyboard) was connected to once, so it is not connected to them again. A connection is
// forgotten when the client itself breaks it or forgets it (an input picked away from), and
// otherwise only when it was seen made and has been gone for a moment (kBrokenAfter) while both
// its ends stay registered (the user broke it; a client on its way out drops its connections just
// before its ports); a remembered peer whose port went away with its client stays remembered, as
// do a connection of one of our ports that is not registered now and one that could not be made
// again. A connection from the client to itself is never remembered nor made.
//
// Threads: it has no lock and no thread of its own. The client calls it under its own mutex, on
// non-real-time threads, with its open client; the services are called from those calls.

#include "platform/audio/jack_client_services.h"

#include <jack/jack.h>

#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sorv {

class JackConnectionMemory {
public:
    using Connection = JackClientServices::Connection;
    using Connections = JackClientServices::Connections;

    // One of the client's ports registered now.
    struct Port {
        std::string name; // the short name ("inport 0")
        jack_port_t* port = nullptr;
        std::string type;
        bool input = false;
        bool follow = false; // connected to the physical ports of its type met for the first time
    };
    using Ports = std::vector<Port>;

    explicit JackConnectionMemory(JackClientServices services);

    // At an open: reads what was remembered (the first time), and makes the remembered
    // connections again. False when nothing was ever remembered: the caller wires the first open
    // itself, then calls startRemembering() and remember().
    bool restore(jack_client_t* client, const Ports& ports);
    void startRemembering();
    // Whether some connection is remembered.
    bool holdsConnections() const { return remembered_ && !remembered_->empty(); }

    // Remembers what is connected now, keeping the remembered connections of peers that are away,
    // of our ports that are not registered now, those not seen made since the last look and those
    // gone for less than kBrokenAfter, but at the `lastLook` before the client closes; the services
    // hear of a change only.
    void remember(jack_client_t* client, const Ports& ports, bool lastLook = false);
    // Whether a connection went while both its ends stay: remember() is to look again once
    // kBrokenAfter has passed.
    bool judging() const { return !vanished_.empty(); }
    static constexpr std::chrono::milliseconds kBrokenAfter{1000};
    // Connections the client itself just asked for: remembered at once, before the server shows
    // them (from its next cycle on), so that a peer that leaves before then comes back connected;
    // one it broke just before is taken for connected again wherever the server shows it.
    void made(const Connections& connections);
    // Connections the client itself just broke: forgotten at once, and not taken for connected
    // while the server still shows them (until its next cycle), so that a peer that comes back
    // meanwhile is not connected again.
    void broken(const Connections& connections);
    // Forgets the connections of our ports `ours` to `owner`'s ports, but for those to `kept`:
    // an input picked away from does not come back with its client.
    void forget(jack_client_t* client, const std::vector<std::string>& ours, const std::string& owner,
                const std::vector<std::string>& kept);

    // The port `name` was registered: its remembered connections are made, and the following
    // ports meet the physical ports.
    void portRegistered(jack_client_t* client, const Ports& ports, const std::string& name);
    // Connects every following port to the physical ports of its type on the other side that the
    // client meets for the first time. A port no following port takes is not met yet.
    void followPhysical(jack_client_t* client, const Ports& ports);
    // Ports (full names) registered on the server since the last call: a remembered peer that is
    // back is connected again, a physical port met for the first time is followed.
    void meetPorts(jack_client_t* client, const Ports& ports, const std::vector<std::string>& registered);

private:
    void connect(jack_client_t* client, const Ports& ports, const Connection& connection) const;
    static Connections current(jack_client_t* client, const Ports& ports);

    const JackClientServices services_;
    bool loaded_ = false;
    std::optional<Connections> remembered_; // none: nothing was ever remembered
    bool unsaved_ = false; // remembered_ changed (made, broken, forget) since the services last heard of it
    Connections breaking_; // broken by the client, still shown by the server at the last look
    std::set<std::string> met_; // physical ports a following port was connected to once
    Connections seenMade_; // what was connected at the last look
    // Remembered connections gone while both their ends stay, since when.
    std::map<Connection, std::chrono::steady_clock::time_point> vanished_;
};

} // namespace sorv
