#pragma once

#include "writer_queue.h"

#include <array>
#include <atomic>
#include <functional>
#include <thread>

#include <semaphore.h>

namespace sorv::capture {

// The writer for hosts that offer no LV2 worker: a thread of our own fed by a single-producer,
// single-consumer ring (the render thread is the only producer). Posting is a couple of atomic
// stores and a sem_post, so it stays real-time safe.
class ThreadWriter final : public WriterQueue {
public:
    using Runner = std::function<void(const WriterJob&)>;
    // Throws std::system_error when the thread cannot be started.
    explicit ThreadWriter(Runner runner);
    ~ThreadWriter() override;
    ThreadWriter(const ThreadWriter&) = delete;
    ThreadWriter& operator=(const ThreadWriter&) = delete;

    SORV_RT bool post(const WriterJob& job) noexcept override;

private:
    void loop();

    static constexpr uint32_t kCapacity = 8; // a send and a clear at most are ever in flight
    std::array<WriterJob, kCapacity> ring_{};
    std::atomic<uint32_t> writeIndex_{0};
    std::atomic<uint32_t> readIndex_{0};
    std::atomic<bool> stopping_{false};
    sem_t wake_{};
    Runner runner_;
    std::thread thread_;
};

} // namespace sorv::capture
