#include "platform/audio/jack_ports.h"

#include <algorithm>

namespace sorv {

namespace {

// The arrays of names libjack hands out, given back with jack_free.
std::vector<std::string> takeNames(const char** names)
{
    std::vector<std::string> list;
    for (int i = 0; names && names[i]; ++i)
        list.emplace_back(names[i]);
    if (names)
        jack_free(names);
    return list;
}

} // namespace

std::vector<std::string> jackPorts(jack_client_t* client, const char* type, unsigned long flags)
{
    return takeNames(jack_get_ports(client, nullptr, type, flags));
}

// libjack's short name of a port is what follows the first ':', whatever the client's name: so
// where a name holds several, the owner is the longest part before one that names a client on the
// server. Only such names cost the server a question per ':'.
std::string jackPortOwner(jack_client_t* client, const std::string& port)
{
    const auto first = port.find(':');
    if (first == std::string::npos || port.find(':', first + 1) == std::string::npos ||
        !jack_port_by_name(client, port.c_str()))
        return port.substr(0, first);
    for (auto colon = port.rfind(':'); colon != std::string::npos && colon > first; colon = port.rfind(':', colon - 1)) {
        if (char* uuid = jack_get_uuid_for_client_name(client, port.substr(0, colon).c_str())) {
            jack_free(uuid);
            return port.substr(0, colon);
        }
    }
    return port.substr(0, first);
}

bool jackPortIsOf(jack_client_t* client, const std::string& port, const std::string& owner)
{
    if (jack_port_by_name(client, port.c_str()))
        return jackPortOwner(client, port) == owner;
    return port.size() > owner.size() && port.starts_with(owner) && port[owner.size()] == ':';
}

std::vector<std::string> jackPortsOf(jack_client_t* client, const std::string& owner, const char* type,
                                     unsigned long flags)
{
    std::vector<std::string> ports = jackPorts(client, type, flags);
    std::erase_if(ports, [&](const std::string& port) { return jackPortOwner(client, port) != owner; });
    return ports;
}

std::vector<std::string> jackPeers(jack_client_t* client, const jack_port_t* port)
{
    return port ? takeNames(jack_port_get_all_connections(client, port)) : std::vector<std::string>{};
}

} // namespace sorv
