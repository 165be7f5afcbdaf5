#include "platform/base/child_process.h"

#include <QProcess>

#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace sorv {

namespace {

// Between fork and exec: only async-signal-safe calls. Marking rather than closing leaves
// QProcess's own pipe to report a failed exec working; exec closes them all.
void closeOnExecAllButStandardStreams()
{
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0)
        return;
    rlimit limit{};
    const int last = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
        ? int(limit.rlim_cur)
        : 65536;
    for (int fd = 3; fd < last; ++fd)
        if (const int flags = ::fcntl(fd, F_GETFD); flags >= 0 && !(flags & FD_CLOEXEC))
            ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
}

} // namespace

void startWithStandardStreamsOnly(QProcess& process, ChildLifetime lifetime)
{
    const pid_t app = ::getpid();
    process.setChildProcessModifier([lifetime, app] {
        closeOnExecAllButStandardStreams();
        if (lifetime == ChildLifetime::endsWithTheApp) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != app) // the app was gone before the request took
                ::_exit(127);
        }
    });
}

} // namespace sorv
