/*
 * Runs a paint on a global pool thread while the caller waits for it, or directly when the caller
 * already is a pool thread.
 */
#include "canvas/sequential_paint.h"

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
    // Capturing by reference works because acquire() below keeps this frame alive until the paint
    // is done.
    pool->startOnReservedThread([&] {
        paint();
        done.release();
    });
    done.acquire();
}

} // namespace sorv
