#pragma once

// A process a test forks (a server, a plug-in host, part of the test under another user) ends with
// the thread that forked it, even when the test aborts and no destructor stops it: it asks for
// SIGTERM on that thread's end (PR_SET_PDEATHSIG). The request holds across an exec but not across
// a change of user or group, so a child that changes them asks again afterwards.
//
// Threads: endWithParent runs in the forked child only (async-signal-safe calls alone);
// forkEndingWithCaller on the thread the child is to end with, one that outlives it.

#include <csignal>

#include <sys/prctl.h>
#include <sys/types.h>
#include <unistd.h>

namespace sorv::test {

// In the child: asks for SIGTERM when the thread that forked it ends, and leaves at once if that
// has already happened. `parent` is the PID the parent had before the fork.
inline void endWithParent(pid_t parent)
{
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent)
        ::_exit(1);
}

// fork() whose child ends with the calling thread.
inline pid_t forkEndingWithCaller()
{
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0)
        endWithParent(parent);
    return pid;
}

} // namespace sorv::test
