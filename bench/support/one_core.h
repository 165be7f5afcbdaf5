#pragma once

#include <QSemaphore>
#include <QThreadPool>

#include <ctime>

namespace sorv::bench {

// Qt's raster engine hands large fills to the global pool unless it already runs there; one
// task on that pool keeps a paint on one core.
// (A future's wait would run the task on the waiting thread, so a semaphore waits instead.)
template <typename F>
void onOneCore(F&& f)
{
    QSemaphore done;
    QThreadPool::globalInstance()->start([&] {
        f();
        done.release();
    });
    done.acquire();
}

// onOneCore, returning the CPU time (seconds) the task took on its thread: unlike the wall time,
// the same on a machine busy with other work.
template <typename F>
double cpuOnOneCore(F&& f)
{
    double seconds = 0.0;
    onOneCore([&] {
        const auto now = [] {
            timespec t{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
            return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
        };
        const double start = now();
        f();
        seconds = now() - start;
    });
    return seconds;
}

} // namespace sorv::bench
