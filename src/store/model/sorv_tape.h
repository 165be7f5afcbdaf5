#pragma once

// The in-memory tape of a sketch: two channels of interleaved 32-bit floats (frame f has its
// left sample at buffer()[2f] and its right at buffer()[2f + 1]). One tape object is shared by
// everyone who holds it (std::shared_ptr<SorvTape>): the engine, the recording screen, a take
// save in flight.
//
// Threads: one writer at a time writes samples and then raises writeEnd (release); readers on
// other threads read writeEnd (acquire) and the frames before it. The writers:
// - the engine's render thread while it records, through the real-time safe members (marked
//   "real-time safe");
// - before anyone plays or records the tape, the one thread that fills it: the worker loading it
//   from its file while a sketch opens (TapeLoader), an import's worker decoding the file into
//   the new sketch's tape (AudioMixer::loadPeaks), the load-time repair mixing a sketch's legacy
//   layer files into a new tape (SketchRepair), and a share's copy of the stretch it sends, a
//   tape of its own (copyTapeFrames).
// The buffer address and capacity change only in reserve() and load(), which run only on a tape
// nobody else is using. Its files are written by TapeWriter and read by TapeReader.

#include "platform/files/file_error.h"
#include "store/model/waveform_stroke.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace sorv {

// Thrown by the constructors when the requested capacity is beyond kMaxCapacityFrames or
// cannot be allocated.
class TapeAllocationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SorvTape {
public:
    static constexpr std::int64_t channels = 2;
    // 2^30 frames (8 GiB of samples, over 6 hours at 48000 Hz): beyond this a tape is refused.
    static constexpr std::int64_t kMaxCapacityFrames = std::int64_t{1} << 30;

    // capacity = max(trunc(sampleRate × seconds), 1). Throws TapeAllocationError.
    SorvTape(double sampleRate, double seconds);
    // capacity = max(frames + trunc(sampleRate × extraSeconds), 1). Throws TapeAllocationError.
    SorvTape(std::int64_t frames, double sampleRate, double extraSeconds);
    ~SorvTape();
    SorvTape(const SorvTape&) = delete;
    SorvTape& operator=(const SorvTape&) = delete;

    // The same two ways of making a tape, reporting a refused size as an error.
    static FileResult<std::shared_ptr<SorvTape>> make(double sampleRate, double seconds);
    static FileResult<std::shared_ptr<SorvTape>> make(std::int64_t frames, double sampleRate, double extraSeconds);

    double sampleRate() const { return sampleRate_; }
    std::int64_t capacity() const { return capacity_; }
    float* buffer() { return buffer_; }
    const float* buffer() const { return buffer_; }

    // Number of recorded frames (one past the highest frame written). Real-time safe.
    std::int64_t writeEnd() const { return writeEnd_.load(std::memory_order_acquire); }
    // Real-time safe. The caller keeps 0 ≤ end ≤ capacity.
    void setWriteEnd(std::int64_t end) { writeEnd_.store(end, std::memory_order_release); }
    // Raises writeEnd to `end` when that is larger (single writer). Real-time safe.
    void raiseWriteEnd(std::int64_t end)
    {
        if (end > writeEnd_.load(std::memory_order_relaxed))
            writeEnd_.store(end, std::memory_order_release);
    }

    // Maps the memory of frames [start, start + frames) (clamped to the capacity) so that the
    // render thread's first writes there take no page fault: the buffer is zero-filled lazily, and
    // a fault in the render callback asks the kernel for a page. Leaves the samples as they are
    // and may run while the render thread writes. Not real-time safe; any other thread. Does
    // nothing where the kernel cannot populate memory ahead (before Linux 5.14).
    void mapAhead(std::int64_t start, std::int64_t frames) const;
    // Reads one sample of every page that holds frames [start, start + frames) (clamped to the
    // capacity), so that the render thread's next access there finds the page's mapping warm: on a
    // virtual machine whose hypervisor keeps the page tables, the first access in seconds to a page
    // waits for the hypervisor, up to milliseconds on a busy host. Changes nothing and may run while
    // the render thread writes. Not real-time safe; any other thread.
    void touchAhead(std::int64_t start, std::int64_t frames) const;

    bool didClampAtCapacity() const { return didClamp_.load(std::memory_order_acquire); }
    void setDidClampAtCapacity(bool clamped) { didClamp_.store(clamped, std::memory_order_release); }

    // Copies decoded audio (interleaved stereo) over the tape from frame `start` on, stopping at
    // capacity; sets didClampAtCapacity when the chunk had to stop early (a chunk starting at or
    // beyond capacity is dropped without touching the flag) and raises writeEnd to
    // start + frames written. Returns the frames written. Real-time safe.
    std::int64_t replaceFrames(std::int64_t start, const float* interleaved, std::int64_t frames);

    // Grows the buffer so it holds at least `needed` frames with 20 % headroom:
    // new capacity = trunc(1.2 × (capacity ≥ needed ? capacity : max(2 × capacity, needed))).
    // Keeps the first writeEnd frames. Fails (tape unchanged) beyond kMaxCapacityFrames or
    // when memory runs out. Only on a tape nobody else is using.
    FileStatus reserve(std::int64_t needed);

    // Replaces the contents with "tape.f32" (stereo, or the legacy one-channel form copied to
    // both channels; see TapeReader). A read error, or a file larger than the largest tape,
    // leaves the tape unchanged. A file without a whole frame empties the tape. The file is read once, straight
    // into the buffer the tape then holds: memory peaks near one copy of it (the old buffer's
    // untouched pages cost nothing). Only on a tape nobody else is using.
    FileStatus load(const QString& path, bool legacyMono);

    // A coarse level envelope of the recorded frames, loudest bucket 1.0; about `count` strokes
    // (ceil(writeEnd / max(writeEnd / count, 1))).
    std::vector<WaveformStroke> overviewStrokes(std::int64_t count) const;
    // The largest absolute sample of the recorded frames (0 for an empty tape).
    float peak() const;
    // The largest absolute sample of frames [start, end), clamped to the recorded frames (0 when
    // none are left).
    float peak(std::int64_t start, std::int64_t end) const;

private:
    void allocate(std::int64_t capacity);
    // The capacity reserve(needed) grows to; beyond kMaxCapacityFrames when that is too large.
    std::int64_t grownCapacity(std::int64_t needed) const;

    double sampleRate_;
    std::int64_t capacity_ = 0;
    float* buffer_ = nullptr;
    std::atomic<std::int64_t> writeEnd_{0};
    std::atomic<bool> didClamp_{false};
};

} // namespace sorv
