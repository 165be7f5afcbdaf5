#include "platform/process/instance_client.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>

#include <poll.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace sorv {

namespace {

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

HandOff refused(std::string detail)
{
    return {HandOff::Outcome::refused, std::move(detail)};
}

std::string systemError(const char* what, int error)
{
    return std::string(what) + ": " + std::strerror(error);
}

} // namespace

std::optional<uid_t> peerUser(int connectedSocket)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(connectedSocket, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer)
        return std::nullopt;
    return peer.uid;
}

HandOff handOff(const std::string& socketPath, std::string_view request, int timeoutMs)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketPath.size() >= sizeof(address.sun_path))
        return refused("the socket path is too long");
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);

    // Only a socket right at the path is ours to talk to: nothing is reached through a link, and
    // anything else there (a file, a folder, a FIFO) is no instance; the app moves it aside when
    // it listens.
    struct stat place {};
    if (::lstat(socketPath.c_str(), &place) != 0 || !S_ISSOCK(place.st_mode))
        return {HandOff::Outcome::noInstance, {}};

    const Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket.get() < 0)
        return refused(systemError("cannot make a socket", errno));
    // A listener too busy to take the connection (its backlog full) is waited for this long.
    timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    ::setsockopt(socket.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        // No socket, or one nobody listens on (a crash leaves it; a file in its place answers
        // the same): no instance to hand over to.
        if (error == ENOENT || error == ECONNREFUSED)
            return {HandOff::Outcome::noInstance, {}};
        return refused(systemError("cannot connect", error));
    }

    // The request goes only to a listener of this user's own.
    if (const std::optional<uid_t> owner = peerUser(socket.get()); !owner || *owner != ::geteuid())
        return refused(owner ? "the listener belongs to another user (uid " + std::to_string(*owner) + ")"
                             : systemError("cannot tell who listens", errno));

    const std::string line = std::string(request) + '\n';
    if (::send(socket.get(), line.data(), line.size(), MSG_NOSIGNAL) != ssize_t(line.size()))
        return refused(systemError("cannot send the request", errno));

    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string answer;
    while (answer.size() < instance_wire::kAnswer.size()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd readable{socket.get(), POLLIN, 0};
        const int ready = left > 0 ? ::poll(&readable, 1, int(left)) : 0;
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return refused(ready == 0 ? "no answer" : systemError("cannot read the answer", errno));
        char bytes[8];
        const ssize_t got = ::recv(socket.get(), bytes, instance_wire::kAnswer.size() - answer.size(), 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return refused(got == 0 ? "closed without taking the request" : systemError("cannot read the answer", errno));
        answer.append(bytes, size_t(got));
    }
    if (answer != instance_wire::kAnswer)
        return refused("answered something other than \"ok\"");
    return {HandOff::Outcome::delivered, {}};
}

} // namespace sorv
