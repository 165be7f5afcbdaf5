/*
 * Records input onto a stereo tape in memory and shares the result between the render, writer and
 * panel threads through atomics. Panel requests wait in mailboxes until applyRequests() takes
 * them; an accepted send or clear becomes a job that runJob() carries out on the writer. record()
 * adds the input at the head and updates the current take's outline, which takeSnapshots() copies
 * and scales for display. A clear has two halves: the writer zeroes the data, then the next
 * record() resets the head and takes.
 */
#include "capture_recorder.h"

#include "capture_export.h"
#include "capture_folders.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <sys/mman.h>

namespace sorv::capture {

namespace {

constexpr int64_t kBucketCount = int64_t(CaptureRecorder::kTakeSlots) * CaptureRecorder::kBucketsPerTake;

// Zero-filled and already faulted in, on the host's thread, so the render thread never takes a
// page fault on new tape. MAP_POPULATE maps every page at once; the explicit zeroing then writes
// each one, because a virtual machine may still back freshly mapped pages lazily (measured here:
// 45 ns per frame on first write without it, 1 ns with it).
float* mapTape(int64_t capacity)
{
    // Two interleaved floats per frame: 9,000,000 frames need 72,000,000 bytes.
    const size_t bytes = size_t(capacity) * 2 * sizeof(float);
    void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (memory == MAP_FAILED)
        return nullptr;
    std::memset(memory, 0, bytes);
    return static_cast<float*>(memory);
}

void unmapTape(float* tape, int64_t capacity)
{
    if (tape)
        ::munmap(tape, size_t(capacity) * 2 * sizeof(float));
}

} // namespace

CaptureRecorder::CaptureRecorder() : takeBuckets_(new std::atomic<float>[kBucketCount])
{
    for (int64_t i = 0; i < kBucketCount; ++i)
        takeBuckets_[i].store(0.0f, std::memory_order_relaxed);
}

CaptureRecorder::~CaptureRecorder()
{
    releaseTape();
    delete[] takeBuckets_;
}

// Needs capacityFrames_ as it was at mapping time, because munmap() must get the same length. The
// pointer and capacity are reset together, so a null tape goes with a capacity of 0.
void CaptureRecorder::releaseTape()
{
    unmapTape(tape_, capacityFrames_);
    tape_ = nullptr;
    capacityFrames_ = 0;
}

// 44,100 Hz gives 7,938,000 frames; 96,000 Hz would give 17,280,000 and is cut to 9,000,000. The
// negated test also turns a NaN rate into 0, and the limit is applied before the cast so that a
// huge rate cannot overflow it.
int64_t CaptureRecorder::capacityFor(double sampleRate)
{
    const double frames = sampleRate * double(kTapeSeconds);
    if (!(frames > 0))
        return 0;
    return int64_t(std::min(frames, double(kTapeCeilingFrames)));
}

void CaptureRecorder::prepare(double sampleRate)
{
    allocateTape(sampleRate, capacityFor(sampleRate));
    beginRendering();
}

// An unchanged capacity keeps the tape and its takes. If mapping fails, the tape is null with
// capacity 0, and record() then only runs the meter and the take bookkeeping.
void CaptureRecorder::allocateTape(double sampleRate, int64_t capacity)
{
    sampleRate_ = sampleRate;
    if (!tape_ || capacityFrames_ != capacity) {
        releaseTape();
        tape_ = capacity > 0 ? mapTape(capacity) : nullptr;
        capacityFrames_ = tape_ ? capacity : 0;
        resetTakes();
    }
    // The writer may have finished a clear while no render call ran, so its second half is done
    // here.
    if (pendingClear_.load(std::memory_order_acquire)) {
        resetTakes();
        pendingClear_.store(false, std::memory_order_release);
    }
    pendingSeekFrames_.store(-1, std::memory_order_relaxed);
}

// Resetting wasArmed_ makes the first armed block open a new take. The arm state comes back from
// isArmed_, which endRendering() leaves alone.
void CaptureRecorder::beginRendering()
{
    wasArmed_ = false;
    armedRT_.store(isArmed_.load(std::memory_order_acquire), std::memory_order_relaxed);
}

void CaptureRecorder::endRendering()
{
    armedRT_.store(false, std::memory_order_relaxed);
}

// The mailbox holds one value, with -1 for empty, so of several posts before the next
// applyRequests() only the last counts.
void CaptureRecorder::postArm(bool armed)
{
    armRequest_.store(armed ? 1 : 0, std::memory_order_release);
}
void CaptureRecorder::send()
{
    sendRequest_.store(true, std::memory_order_release);
}
void CaptureRecorder::clear()
{
    clearRequest_.store(true, std::memory_order_release);
}
// Negative frames become 0 because -1 marks an empty mailbox; record() applies the upper limit.
void CaptureRecorder::seek(int64_t frame)
{
    pendingSeekFrames_.store(std::max<int64_t>(frame, 0), std::memory_order_release);
}

// Arming is refused while a send or clear is under way, since the writer is then reading or
// zeroing the tape. Disarming is accepted at any time, and a NaN value disarms because its
// comparison fails.
SORV_RT void CaptureRecorder::requestArm(float value)
{
    if (value >= 0.5f) {
        if (isClearing_.load(std::memory_order_acquire) || isSending_.load(std::memory_order_acquire))
            return;
        isArmed_.store(true, std::memory_order_release);
        armedRT_.store(true, std::memory_order_relaxed);
    } else {
        isArmed_.store(false, std::memory_order_release);
        armedRT_.store(false, std::memory_order_relaxed);
    }
}

SORV_RT void CaptureRecorder::requestSend()
{
    // The length is fixed when the send is accepted and travels with the job. A pending clear
    // refuses the send because this length still describes the tape before the clear.
    const int64_t length = lengthFrames_.load(std::memory_order_relaxed);
    if (isArmed_.load(std::memory_order_acquire) || isSending_.load(std::memory_order_acquire) ||
        isClearing_.load(std::memory_order_acquire) || pendingClear_.load(std::memory_order_acquire) || length < 1 ||
        !tape_ || !writer_)
        return;
    // Raised before posting: the writer may finish at once, and setting the flag afterwards could
    // leave it stuck on. A full or failed post takes it back and reports a failed send.
    isSending_.store(true, std::memory_order_release);
    sendFailed_.store(false, std::memory_order_release);
    if (!writer_->post({WriterJob::Kind::exportTape, 0, length})) {
        sendFailed_.store(true, std::memory_order_release);
        isSending_.store(false, std::memory_order_release);
    }
}

SORV_RT void CaptureRecorder::requestClear()
{
    if (isArmed_.load(std::memory_order_acquire) || isClearing_.load(std::memory_order_acquire) || !writer_)
        return;
    isClearing_.store(true, std::memory_order_release);
    if (!writer_->post({WriterJob::Kind::clearTape, 0, 0}))
        isClearing_.store(false, std::memory_order_release);
}

SORV_RT void CaptureRecorder::applyRequests()
{
    // Each exchange empties its mailbox, so a refused request is dropped, not retried. Arm goes
    // first, so a disarm posted together with a send or clear takes effect before their armed
    // check.
    if (const int arm = armRequest_.exchange(-1, std::memory_order_acq_rel); arm >= 0)
        requestArm(arm ? 1.0f : 0.0f);
    if (sendRequest_.exchange(false, std::memory_order_acq_rel))
        requestSend();
    if (clearRequest_.exchange(false, std::memory_order_acq_rel))
        requestClear();
}

// Touches only counters; the samples and outlines were already zeroed by the writer or by a new
// mapping.
SORV_RT void CaptureRecorder::resetTakes()
{
    takeCount_.store(0, std::memory_order_release);
    headFrames_.store(0, std::memory_order_relaxed);
    lengthFrames_.store(0, std::memory_order_relaxed);
    currentTake_ = -1;
}

SORV_RT void CaptureRecorder::startTake()
{
    const int64_t count = takeCount_.load(std::memory_order_relaxed);
    // With all twelve slots used, audio is still recorded but belongs to no take and gets no
    // outline.
    if (count >= kTakeSlots) {
        currentTake_ = -1;
        return;
    }
    const int64_t head = headFrames_.load(std::memory_order_relaxed);
    currentTake_ = count;
    takeStarts_[count].store(head, std::memory_order_relaxed);
    takeEnds_[count].store(head, std::memory_order_relaxed);
    std::atomic<float>* row = takeBuckets_ + count * kBucketsPerTake;
    for (int b = 0; b < kBucketsPerTake; ++b)
        row[b].store(0.0f, std::memory_order_relaxed);
    // Published last with release, so a reader that sees the new count also sees the take's start,
    // end and emptied row.
    takeCount_.store(count + 1, std::memory_order_release);
}

SORV_RT void CaptureRecorder::record(const float* const* buffers, int bufferCount, int64_t frames)
{
    if (bufferCount <= 0 || frames <= 0)
        return;

    // Meter: runs armed or not; a NaN never wins the comparison.
    float blockPeak = 0.0f;
    for (int c = 0; c < std::min(bufferCount, 2); ++c) {
        if (!buffers[c])
            continue;
        for (int64_t i = 0; i < frames; ++i) {
            const float a = std::fabs(buffers[c][i]);
            if (a > blockPeak)
                blockPeak = a;
        }
    }
    // The decay is per call, not per second: after a peak of 0.8, silent blocks give 0.68, then
    // 0.578.
    const float decayed = peakLevel_.load(std::memory_order_relaxed) * kPeakDecay;
    peakLevel_.store(decayed >= blockPeak ? decayed : blockPeak, std::memory_order_relaxed);

    const bool armed = armedRT_.load(std::memory_order_relaxed);
    // Handled before the seek, since resetTakes() puts the head at 0 and would undo a seek applied
    // earlier.
    if (pendingClear_.load(std::memory_order_acquire)) {
        resetTakes();
        pendingClear_.store(false, std::memory_order_release);
        if (armed && wasArmed_)
            startTake();
    }

    // A take is one unbroken range of frames, so a seek while recording ends it and opens another
    // at the new head.
    if (const int64_t seekTo = pendingSeekFrames_.exchange(-1, std::memory_order_acq_rel); seekTo >= 0) {
        if (armed && currentTake_ >= 0)
            currentTake_ = -1;
        headFrames_.store(capacityFrames_ > 0 ? std::min(seekTo, capacityFrames_ - 1) : 0, std::memory_order_relaxed);
        if (armed)
            startTake();
    }

    if (!armed) {
        if (wasArmed_)
            currentTake_ = -1;
        wasArmed_ = false;
        return;
    }
    if (!wasArmed_)
        startTake();
    wasArmed_ = true;

    if (!tape_)
        return;
    const int64_t head = headFrames_.load(std::memory_order_relaxed);
    // Frames past the end of the tape are dropped: with a capacity of 9,000,000 and the head at
    // 8,999,900, a block of 256 records 100. After that n is 0 and the head stays put.
    const int64_t n = std::min(frames, capacityFrames_ - head);
    if (n <= 0)
        return;
    const float* left = buffers[0];
    const float* right = bufferCount >= 2 ? buffers[1] : buffers[0];
    // Both channels are checked before anything lands: adding the left channel and then
    // stopping at a missing right one would leave the head unmoved, and the next block would
    // add its left channel onto the same frames a second time.
    if (!left || !right)
        return;

    float* frame = tape_ + head * 2;
    // Added, not stored, so a new pass layers over what is there; the sum is not limited.
    for (int64_t i = 0; i < n; ++i)
        frame[i * 2] += left[i];
    for (int64_t i = 0; i < n; ++i)
        frame[i * 2 + 1] += right[i];

    if (currentTake_ >= 0) {
        const int64_t start = takeStarts_[currentTake_].load(std::memory_order_relaxed);
        std::atomic<float>* row = takeBuckets_ + currentTake_ * kBucketsPerTake;
        for (int64_t i = 0; i < n; ++i) {
            // Buckets count from the take's start: frame 20,000 of a take begun at 10,000 falls in
            // bucket 10,000 / 4096 = 2. Past 1024 buckets, or 4,194,304 frames, the outline stops
            // while the audio goes on. Only the left channel feeds it.
            const int64_t bucket = (head + i - start) / kBucketFrames;
            if (bucket < 0 || bucket >= kBucketsPerTake)
                break;
            const float a = std::fabs(left[i]);
            if (a > row[bucket].load(std::memory_order_relaxed))
                row[bucket].store(a, std::memory_order_relaxed);
        }
        // Stored after the levels, with release, so a reader of this end also sees the levels
        // behind it.
        takeEnds_[currentTake_].store(head + n, std::memory_order_release);
    }

    headFrames_.store(head + n, std::memory_order_relaxed);
    // The length only grows here; overdubbing an earlier part must not shorten the export.
    if (head + n > lengthFrames_.load(std::memory_order_relaxed))
        lengthFrames_.store(head + n, std::memory_order_relaxed);
}

void CaptureRecorder::runJob(const WriterJob& job)
{
    switch (job.kind) {
    case WriterJob::Kind::exportTape:
        exportTape(job.lengthFrames);
        break;
    case WriterJob::Kind::clearTape:
        clearTape();
        break;
    }
}

void CaptureRecorder::exportTape(int64_t lengthFrames)
{
    bool written = false;
    if (tape_) {
        const std::string folder = capturesFolder();
        if (!folder.empty())
            written = exportCapture(folder, tape_, sampleRate_, std::min(capacityFrames_, lengthFrames)).ok;
    }
    // The outcome is stored before isSending_ drops, so whoever sees the send finished can also
    // see how it ended.
    if (written)
        sendCounter_.fetch_add(1, std::memory_order_acq_rel);
    else
        sendFailed_.store(true, std::memory_order_release);
    isSending_.store(false, std::memory_order_release);
}

void CaptureRecorder::clearTape()
{
    if (tape_) {
        // record() keeps the length at or beyond the last frame it wrote, so the rest of the tape
        // is still zero.
        const int64_t frames = std::min(capacityFrames_, lengthFrames_.load(std::memory_order_relaxed));
        std::memset(tape_, 0, size_t(frames) * 2 * sizeof(float));
    }
    for (int64_t i = 0; i < kBucketCount; ++i)
        takeBuckets_[i].store(0.0f, std::memory_order_relaxed);
    // This must be set before isClearing_ drops; otherwise a send could slip in between and be
    // accepted with the old length.
    pendingClear_.store(true, std::memory_order_release);
    isClearing_.store(false, std::memory_order_release);
}

std::vector<CaptureRecorder::TakeSnapshot> CaptureRecorder::takeSnapshots() const
{
    std::vector<TakeSnapshot> snapshots;
    // The outlines are already zeroed but the old count still stands, so the panel gets an empty
    // list until the render thread resets it.
    if (pendingClear_.load(std::memory_order_acquire))
        return snapshots;
    const int64_t count = std::min<int64_t>(takeCount_.load(std::memory_order_acquire), kTakeSlots);
    for (int64_t i = 0; i < count; ++i) {
        const int64_t start = takeStarts_[i].load(std::memory_order_relaxed);
        const int64_t end = takeEnds_[i].load(std::memory_order_acquire);
        if (start >= end)
            continue;
        // Rounded up so a partly filled bucket counts: 4096 frames give 1 level, 4097 give 2.
        const int64_t buckets = std::min<int64_t>((end - start + kBucketFrames - 1) / kBucketFrames, kBucketsPerTake);
        TakeSnapshot snapshot{i, start, end, std::vector<float>(size_t(buckets))};
        float peak = 0.0f;
        for (int64_t b = 0; b < buckets; ++b) {
            const float level = takeBuckets_[i * kBucketsPerTake + b].load(std::memory_order_relaxed);
            snapshot.levels[size_t(b)] = level;
            if (std::isfinite(level) && level > peak)
                peak = level;
        }
        // Quiet takes keep their true height so that noise is not blown up: with a peak of 0.5 a
        // level of 0.25 becomes 0.5, while a take peaking at 0.05 is left as it is.
        const bool normalise = peak > kNormalisationThreshold;
        for (float& level : snapshot.levels) {
            if (normalise) {
                level /= peak;
                if (std::isnan(level))
                    level = 0.0f;
            } else if (!std::isfinite(level)) {
                level = 0.0f;
            }
            level = std::clamp(level, 0.0f, 1.0f);
        }
        snapshots.push_back(std::move(snapshot));
    }
    return snapshots;
}

} // namespace sorv::capture
