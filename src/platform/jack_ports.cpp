/*
 * Copies what libjack reports about ports into strings the caller owns. The list queries pass
 * libjack's arrays through takeNames, which frees them, and jackPortsOf narrows a jackPorts result
 * by each port's owner.
 */
#include "platform/jack_ports.h"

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

// The server's short name is stripped from the end: for "a:b:out" with the short name "out" the
// owner is "a:b". A port the server doesn't know falls back to the text before the first colon,
// here "a".
std::string jackPortOwner(jack_client_t* client, const std::string& port)
{
    if (const jack_port_t* found = jack_port_by_name(client, port.c_str())) {
        const std::string shortName = jack_port_short_name(found);
        if (port.size() > shortName.size() && port.ends_with(shortName) && port[port.size() - shortName.size() - 1] == ':')
            return port.substr(0, port.size() - shortName.size() - 1);
    }
    return port.substr(0, port.find(':'));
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
