#include "journeys/support/event_log_tap.h"

#include "support/sorv_process.h"

#include <cstdio>
#include <thread>

#include <unistd.h>

namespace sorv::test {

EventLogTap& EventLogTap::instance()
{
    // Lives as long as the process: its reader waits on the pipe until the process ends.
    static EventLogTap* tap = new EventLogTap;
    return *tap;
}

EventLogTap::EventLogTap()
{
    int ends[2];
    if (::pipe(ends) != 0)
        return;
    std::fflush(stdout);
    // The app's lines arrive whole and at once, as in the program.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    original_ = ::dup(STDOUT_FILENO);
    ::dup2(ends[1], STDOUT_FILENO);
    ::close(ends[1]);
    readEnd_ = ends[0];
    std::thread([this] { pump(); }).detach();
}

void EventLogTap::pump()
{
    QByteArray pending;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(readEnd_, buffer, sizeof buffer);
        if (n <= 0)
            return;
        for (ssize_t written = 0; written < n;) {
            const ssize_t w = ::write(original_, buffer + written, size_t(n - written));
            if (w <= 0)
                break;
            written += w;
        }
        pending.append(buffer, n);
        // Whole lines only, so a character split between two reads is never cut.
        const qsizetype end = pending.lastIndexOf('\n');
        if (end < 0)
            continue;
        const QString lines = QString::fromUtf8(pending.left(end + 1));
        pending.remove(0, end + 1);
        std::lock_guard guard(lock_);
        text_ += lines;
    }
}

QString EventLogTap::text() const
{
    std::lock_guard guard(lock_);
    return text_;
}

qsizetype EventLogTap::mark() const
{
    std::lock_guard guard(lock_);
    return text_.size();
}

int EventLogTap::count(const QString& event, qsizetype from) const
{
    std::lock_guard guard(lock_);
    return countEvents(text_.mid(from), event);
}

} // namespace sorv::test
