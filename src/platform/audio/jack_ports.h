#pragma once

// Ports on a JACK server by their names, matched exactly. jack_get_ports takes regular
// expressions, and a client's name is not one ("a.b*c(", "x|y", "br[ack]et" are all names a
// client may have): a client's ports are found by listing the ports and comparing their owner.
//
// Threads: any non-real-time thread, with an open client.

#include <jack/jack.h>

#include <string>
#include <vector>

namespace sorv {

// The full names of the ports of `type` (null: any) with all of `flags`, in the server's order.
std::vector<std::string> jackPorts(jack_client_t* client, const char* type, unsigned long flags);
// The client owning the port named `port` (a client's name may hold ':', and so may a port's short
// name): the longest part before a ':' that names a client on the server. For a port that is gone,
// the part before the first colon: only a guess, so a gone port is matched to a client by
// jackPortIsOf.
std::string jackPortOwner(jack_client_t* client, const std::string& port);
// Whether the port named `port` is `owner`'s: its owner while it is registered; once it is gone,
// whether its name starts with "<owner>:".
bool jackPortIsOf(jack_client_t* client, const std::string& port, const std::string& owner);
// `owner`'s ports of `type` with `flags`, in the server's order.
std::vector<std::string> jackPortsOf(jack_client_t* client, const std::string& owner, const char* type,
                                     unsigned long flags);
// The full names of the ports connected to `port` (none for a null port).
std::vector<std::string> jackPeers(jack_client_t* client, const jack_port_t* port);

} // namespace sorv
