#pragma once

#include "realtime.h"

#include <cstdint>

namespace sorv::capture {

// One piece of slow work that the render thread hands to the writer: it travels by value
// through the host's worker ring or our own, so it stays a small trivially copyable struct.
struct WriterJob {
    enum class Kind : int32_t { exportTape = 1, clearTape = 2 };
    Kind kind = Kind::exportTape;
    int32_t reserved = 0;
    int64_t lengthFrames = 0; // the recorded length at the moment the send was accepted
};

// Where the render thread posts writer jobs. Jobs run one after another, in the order posted,
// off the render thread.
class WriterQueue {
public:
    virtual ~WriterQueue() = default;
    // Real-time safe. False when the job could not be queued.
    SORV_RT virtual bool post(const WriterJob& job) noexcept = 0;
};

} // namespace sorv::capture
