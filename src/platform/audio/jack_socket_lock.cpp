#include "platform/audio/jack_socket_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <thread>

namespace sorv {

namespace {

using namespace std::chrono_literals;

// /dev/shm is open to every user: the lock file is taken only when it is a plain file of ours
// (not a link another user left there, which O_NOFOLLOW refuses, nor a file of theirs).
int openOwnLockFile()
{
    const std::string path = "/dev/shm/sorv-jack-" + std::to_string(::getuid()) + ".lock";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    struct stat info{};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::getuid()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

JackSocketLock::JackSocketLock() : fd_(openOwnLockFile())
{
    if (fd_ < 0)
        return;
    // A client opens in tens of milliseconds: short looks at first, longer ones as the wait goes on.
    const auto deadline = std::chrono::steady_clock::now() + kLongestWait;
    auto pause = 1ms;
    while (!(held_ = ::flock(fd_, LOCK_EX | LOCK_NB) == 0) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, 20ms);
    }
}

JackSocketLock::~JackSocketLock()
{
    if (fd_ >= 0)
        ::close(fd_); // releases the lock
}

} // namespace sorv
