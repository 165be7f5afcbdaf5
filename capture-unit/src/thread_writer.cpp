/*
 * Runs posted jobs on one dedicated thread: post fills a ring slot, publishes it through
 * writeIndex_ and wakes loop, which runs each job and then frees its slot through readIndex_.
 */
#include "thread_writer.h"

#include <cerrno>
#include <system_error>

#include <pthread.h>

namespace sorv::capture {

ThreadWriter::ThreadWriter(Runner runner) : runner_(std::move(runner))
{
    if (::sem_init(&wake_, 0, 0) != 0)
        throw std::system_error(errno, std::generic_category(), "sem_init");
    try {
        thread_ = std::thread([this] { loop(); });
    } catch (...) {
        ::sem_destroy(&wake_);
        throw;
    }
    ::pthread_setname_np(thread_.native_handle(), "sorv.capture.wr");
}

ThreadWriter::~ThreadWriter()
{
    // Set before the post, so the loop this wakes sees it once the ring is empty.
    stopping_.store(true, std::memory_order_release);
    ::sem_post(&wake_);
    thread_.join();
    ::sem_destroy(&wake_);
}

SORV_RT bool ThreadWriter::post(const WriterJob& job) noexcept
{
    const uint32_t write = writeIndex_.load(std::memory_order_relaxed);
    // The indices run on past kCapacity and their unsigned difference is the fill, even across
    // overflow: write 9 and read 1 give 8, so the job is refused.
    if (write - readIndex_.load(std::memory_order_acquire) >= kCapacity)
        return false;
    ring_[write % kCapacity] = job;
    writeIndex_.store(write + 1, std::memory_order_release);
    ::sem_post(&wake_);
    return true;
}

void ThreadWriter::loop()
{
    for (;;) {
        while (::sem_wait(&wake_) != 0 && errno == EINTR) {}
        // Jobs already queued still run before the thread stops, so no send is half done.
        for (;;) {
            const uint32_t read = readIndex_.load(std::memory_order_relaxed);
            if (read == writeIndex_.load(std::memory_order_acquire))
                break;
            const WriterJob job = ring_[read % kCapacity];
            runner_(job);
            // Advanced only after the runner returns, so a running job still occupies its slot.
            readIndex_.store(read + 1, std::memory_order_release);
        }
        if (stopping_.load(std::memory_order_acquire))
            return;
    }
}

} // namespace sorv::capture
