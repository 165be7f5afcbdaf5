/*
 * Carries a signal out of its handler over a socket pair: the handler writes the signal's number
 * as one byte, and a notifier on the other end emits received() from the event loop, where
 * ordinary Qt code may run.
 */
#include "platform/process/termination_signals.h"

#include <QSocketNotifier>

#include <atomic>
#include <csignal>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sorv {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
std::atomic<int> writeEnd{-1};

// Async-signal-safe: one byte, the signal's number, into the pipe the main thread watches.
void onSignal(int number)
{
    const int fd = writeEnd.load();
    if (fd < 0)
        return;
    const char byte = char(number);
    [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent)
{
    // Non-blocking at both ends: a full buffer fails the handler's write instead of hanging it,
    // and the notifier's read loop ends once drained.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds_) != 0)
        return;
    writeEnd.store(fds_[0]);
    notifier_ = new QSocketNotifier(fds_[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        while (::read(fds_[1], &byte, 1) == 1)
            emit received(int(byte));
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : kSignals)
        ::sigaction(number, &action, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    // Default actions return before the descriptors close, so a later signal ends the process
    // instead of writing to a closed number.
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int number : kSignals)
        ::sigaction(number, &action, nullptr);
    writeEnd.store(-1);
    for (int fd : fds_)
        if (fd >= 0)
            ::close(fd);
}

} // namespace sorv
