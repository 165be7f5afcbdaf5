#pragma once

// The sending side of the one-instance socket, in plain C++ with no Qt, shared by the app and the
// small `sorv` launcher that runs before it. The wire: a request is one whole word and "\n"
// (at most kMaxRequest bytes before it); the listener answers kAnswer to each request it accepts
// and closes the connection on anything else. Stateless: any thread may call it.

#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace sorv {

namespace instance_wire {
// The socket's file name in the user's runtime folder (runtime_folder.h).
inline constexpr std::string_view kSocketName = "sorv.socket";
inline constexpr std::string_view kAnswer = "ok\n";
// The longest request accepted; a longer one is cut off unanswered.
inline constexpr int kMaxRequest = 64;
} // namespace instance_wire

struct HandOff {
    enum class Outcome {
        delivered,  // the listener answered kAnswer
        noInstance, // nothing listens there (no socket, one left by an instance that died, or no socket at all)
        refused,    // something listens there but did not take the request; `detail` says how
    };
    Outcome outcome = Outcome::noInstance;
    std::string detail;
};

// Delivers `request` to the instance listening on the local socket `socketPath`. Each step
// (connecting, writing, the answer) waits at most `timeoutMs`. Only a socket at the path itself is
// used (never one reached through a link), and only when the program listening on it runs as this
// user: any other listener is `refused`.
HandOff handOff(const std::string& socketPath, std::string_view request, int timeoutMs);

// The user the program at the other end of a connected local socket runs as (SO_PEERCRED).
std::optional<uid_t> peerUser(int connectedSocket);

} // namespace sorv
