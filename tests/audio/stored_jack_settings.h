#pragma once

// What the process's JACK client keeps between launches (its ports' connections and the physical
// ports it met), held in memory as two launches of the app would find them in the settings, and
// names for clients unique to the test process.
//
// Threads: the services are called on the JACK client's threads; the test reads under the lock.

#include "platform/audio/jack_client.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace sorv::test {

// "<prefix>-<what>-<pid>-<n>", a new one at each call.
inline std::string uniqueJackName(const std::string& prefix, const char* what)
{
    static int count = 0;
    return prefix + "-" + what + "-" + std::to_string(::getpid()) + "-" + std::to_string(++count);
}

struct StoredJackSettings {
    std::mutex mutex;
    std::optional<JackClient::Connections> stored;
    std::vector<std::string> met;

    JackClient::Services services()
    {
        JackClient::Services s;
        s.loadConnections = [this] {
            std::lock_guard lock(mutex);
            return stored;
        };
        s.saveConnections = [this](const JackClient::Connections& c) {
            std::lock_guard lock(mutex);
            stored = c;
        };
        s.loadMetPorts = [this] {
            std::lock_guard lock(mutex);
            return met;
        };
        s.saveMetPorts = [this](const std::vector<std::string>& m) {
            std::lock_guard lock(mutex);
            met = m;
        };
        return s;
    }
    // Whether the connection of our port `ours` to `peer` is remembered (once).
    bool holds(const std::string& ours, const std::string& peer)
    {
        std::lock_guard lock(mutex);
        return stored && std::count(stored->begin(), stored->end(), JackClient::Connection{ours, peer}) == 1;
    }
};

} // namespace sorv::test
