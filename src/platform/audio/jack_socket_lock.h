#pragma once

// libjack gives a client's notification socket a path made of the client's name and the user
// alone (/dev/shm/jack_<client>_<uid>_0), whatever server the client is on: as the client opens it
// unlinks and binds that path, its server connects to it, and the client unlinks it again. Two
// processes of one user opening clients of one name at once, even on two servers, take each
// other's socket: a server refuses its client, at once or after waiting for it in vain. So each of
// this program's JACK clients opens holding a JackSocketLock: one lock for all of the user's
// processes of the program, whatever their environment (an flock on
// /dev/shm/sorv-jack-<uid>.lock, beside libjack's sockets).
//
// A client opening on a server that hangs holds the lock as long as libjack waits, which may be
// for ever: past `kLongestWait` the next one goes on without it, as it also does when the lock
// file can't be opened or isn't the user's own. Then the clash can bite as it did before.
//
// Threads: any non-real-time thread. Each lock opens a descriptor of its own, so two threads of
// one process exclude each other as two processes do.

#include <chrono>

namespace sorv {

class JackSocketLock {
public:
    static constexpr std::chrono::milliseconds kLongestWait{3000};

    // Waits until it holds the lock, kLongestWait at most.
    JackSocketLock();
    ~JackSocketLock();
    JackSocketLock(const JackSocketLock&) = delete;
    JackSocketLock& operator=(const JackSocketLock&) = delete;

    bool held() const { return held_; }

private:
    int fd_ = -1;
    bool held_ = false;
};

} // namespace sorv
