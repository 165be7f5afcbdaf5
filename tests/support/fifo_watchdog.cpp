#include "support/fifo_watchdog.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorv::test {

bool makeFifo(const QString& path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

FifoWatchdog::FifoWatchdog(std::vector<QString> fifos, std::chrono::milliseconds limit)
    : fifos_(std::move(fifos)), thread_([this, limit] { run(limit); })
{}

FifoWatchdog::~FifoWatchdog()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stop_.notify_all();
    thread_.join();
}

void FifoWatchdog::run(std::chrono::milliseconds limit)
{
    std::unique_lock lock(mutex_);
    if (stop_.wait_for(lock, limit, [this] { return stopping_; }))
        return;
    // A reader may open the FIFO again after each wake-up, so keep waking until the test is done.
    while (!stop_.wait_for(lock, std::chrono::milliseconds(20), [this] { return stopping_; })) {
        for (const QString& fifo : fifos_) {
            // Succeeds only while a reader has it open (or is blocked opening it).
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                fired_ = true;
                ::close(fd);
            }
        }
    }
}

} // namespace sorv::test
