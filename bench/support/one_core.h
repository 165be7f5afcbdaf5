#pragma once

#include <QSemaphore>
#include <QThreadPool>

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

} // namespace sorv::bench
