/*
 * Hands a paint function to a reserved global pool thread and blocks until it has run.
 */
#include "canvas/painters/sequential_paint.h"

#include "platform/threads/thread_handoff.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

namespace sorv {

void runSerialPaint(const std::function<void()>& paint)
{
    QThreadPool* pool = QThreadPool::globalInstance();
    if (pool->contains(QThread::currentThread())) {
        paint();
        return;
    }
    QSemaphore done;
    pool->reserveThread();
    pool->startOnReservedThread(handedOver([&] {
        paint();
        // Comes before the release, after which the caller may return and destroy the semaphore.
        handoffRelease(&done);
        done.release();
    }));
    done.acquire();
    handoffAcquire(&done);
}

} // namespace sorv
