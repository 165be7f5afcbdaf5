#pragma once

// What real-time code must never do, counted on the threads a test watches: heap allocations and
// frees, from operator new and delete as from the C allocator (malloc, calloc, realloc, the aligned
// ones and free, so a C library's or a loaded plug-in's are seen too), locks taken (pthread
// mutexes and read-write locks: std::mutex, std::shared_mutex and C libraries' own), lines logged
// (a write to standard output or error, which the event log, printf and Qt's messages end in, and
// the system log) and Qt signals emitted (QMetaObject::activate).
//
// A binary that links this replaces those functions for the whole process; they count only on a
// watched thread and otherwise pass straight on to the C library. Not available in a sanitizer
// build, whose runtime owns the allocator and the locks.
//
// A thread is watched while it holds a scope of its own (begin() … end()), and any thread is
// watched while it is inside the engine's render callback (sorv::rt::RenderScope) as long as a
// RenderThreadWatch lives.
//
// Threads: begin() and end() on the thread they watch; a RenderThreadWatch is made, read and ended
// on the test's thread while the threads it watches count.

#include <cstdint>
#include <ostream>

namespace sorv::test {

struct RealtimeCounts {
    std::int64_t allocations = 0;
    std::int64_t frees = 0;
    std::int64_t locks = 0;
    std::int64_t logs = 0;
    std::int64_t signalled = 0;

    RealtimeCounts& operator+=(const RealtimeCounts& more)
    {
        allocations += more.allocations;
        frees += more.frees;
        locks += more.locks;
        logs += more.logs;
        signalled += more.signalled;
        return *this;
    }
    friend bool operator==(const RealtimeCounts&, const RealtimeCounts&) = default;
    friend std::ostream& operator<<(std::ostream& out, const RealtimeCounts& c)
    {
        return out << c.allocations << " allocations, " << c.frees << " frees, " << c.locks << " locks, " << c.logs
                   << " logs, " << c.signalled << " signals";
    }
};

class RealtimeWatch {
public:
    // False in a sanitizer build: nothing is counted there.
    static bool available();
    // Watches the calling thread until end(), which says what it did meanwhile.
    static void begin();
    static RealtimeCounts end();
};

// Counts what every thread does inside the engine's render callback while it lives. One at a time.
class RenderThreadWatch {
public:
    RenderThreadWatch();
    ~RenderThreadWatch();
    RenderThreadWatch(const RenderThreadWatch&) = delete;
    RenderThreadWatch& operator=(const RenderThreadWatch&) = delete;

    // What the render threads did since the watch began or was last reset.
    RealtimeCounts counts() const;
    void reset();
};

} // namespace sorv::test
