#pragma once

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace sorv::test {

// Makes a FIFO (named pipe) at `path`.
bool makeFifo(const QString& path);

// Keeps a test that opens a FIFO by mistake from hanging: once `limit` has passed, it opens the
// FIFOs for writing and closes them again, over and over, so a reader blocked in open() or read()
// wakes up with an empty file. `fired()` then tells the test it would have hung: it is set only
// when a reader was there to wake, so a test that is merely slow on a busy machine never sets it.
class FifoWatchdog {
public:
    explicit FifoWatchdog(std::vector<QString> fifos, std::chrono::milliseconds limit = std::chrono::seconds(10));
    ~FifoWatchdog();
    FifoWatchdog(const FifoWatchdog&) = delete;
    FifoWatchdog& operator=(const FifoWatchdog&) = delete;

    bool fired() const { return fired_; }

private:
    void run(std::chrono::milliseconds limit);

    std::vector<QString> fifos_;
    std::atomic<bool> fired_{false};
    std::mutex mutex_;
    std::condition_variable stop_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace sorv::test
