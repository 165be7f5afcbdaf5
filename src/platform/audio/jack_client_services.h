#pragma once

// What the process's JACK client keeps between launches, and how the app starts that client,
// without the JACK headers (only the platform layer includes those).
//
// Threads: the services are called on the client's own threads (see jack_client.h).

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sorv {

class JackClient;

struct JackClientServices {
    // One connection of one of the client's ports: its short name ("inport 0") and the peer's
    // full name ("system:capture_1").
    using Connection = std::pair<std::string, std::string>;
    using Connections = std::vector<Connection>;

    // The connections remembered from an earlier run; nullopt when none were ever stored.
    std::function<std::optional<Connections>()> loadConnections;
    std::function<void(const Connections&)> saveConnections;
    // The physical ports (full names) the client has met: a port that follows them was connected
    // to each once, and is not again (the user may have disconnected it).
    std::function<std::vector<std::string>()> loadMetPorts;
    std::function<void(const std::vector<std::string>&)> saveMetPorts;
};

// The process's JACK client named `name`, already opening on a thread of its own; with
// `restAfter`, it leaves the server's graph once its last render slot has been detached for that
// long (jack_client.h).
std::shared_ptr<JackClient> startJackClient(std::string name, JackClientServices services,
                                            std::optional<std::chrono::milliseconds> restAfter = {});

} // namespace sorv
