#pragma once

// The in-process app's event log as a test reads it: this process's standard output goes through
// a pipe whose reader keeps every line and passes it on to where the output went before. One for
// the process (standard output is one), never destroyed; its reader thread appends to the text
// under a lock, any thread reads it.

#include <QString>

#include <mutex>

namespace sorv::test {

class EventLogTap {
public:
    // The process's tap, started on first use.
    static EventLogTap& instance();

    QString text() const;
    // How far the text has grown: counts from here on skip what came before.
    qsizetype mark() const;
    // How many times `event` was logged after `from` (a mark).
    int count(const QString& event, qsizetype from = 0) const;

private:
    EventLogTap();
    void pump();

    int readEnd_ = -1;
    int original_ = -1;
    mutable std::mutex lock_;
    QString text_;
};

} // namespace sorv::test
