#pragma once

#include "realtime.h"
#include "writer_queue.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace sorv::capture {

// The capture plug-in's tape: one linear stereo tape with a movable head, overdubbed while armed,
// cut into at most twelve takes with a coarse level outline each.
//
// Threads: the render thread calls the SORV_RT functions; the writer (the host's worker or a
// thread of our own) calls runJob(); the panel posts requests and polls. Every state transition
// (arm, seek, send accepted, clear accepted) happens on the render thread, so an arm can never
// slip in between a send's check and its start. No lock is taken anywhere.
class CaptureRecorder {
public:
    static constexpr int64_t kTapeSeconds = 180;
    static constexpr int64_t kTapeCeilingFrames = 9'000'000;
    static constexpr int kTakeSlots = 12;
    static constexpr int64_t kBucketFrames = 4096;
    static constexpr int kBucketsPerTake = 1024;
    static constexpr float kPeakDecay = 0.85f;
    static constexpr float kNormalisationThreshold = 0.1f;

    struct TakeSnapshot {
        int64_t index = 0;
        int64_t startFrames = 0;
        int64_t endFrames = 0;
        std::vector<float> levels; // 1 to 1024 normalised levels, one per 4096 frames
    };

    CaptureRecorder();
    ~CaptureRecorder();
    CaptureRecorder(const CaptureRecorder&) = delete;
    CaptureRecorder& operator=(const CaptureRecorder&) = delete;

    // Host thread, before rendering starts.
    void setWriter(WriterQueue* writer) { writer_ = writer; }
    // Sizes the tape for `sampleRate` (180 s, at most 9,000,000 frames), allocated zero-filled and
    // pre-faulted so the render thread never takes a page fault on it.
    void prepare(double sampleRate);
    void allocateTape(double sampleRate, int64_t capacity);
    static int64_t capacityFor(double sampleRate);
    // Rendering starts (re-arms the render thread when the unit was armed) and stops.
    void beginRendering();
    void endRendering();

    // Requests from the panel (any thread but the render thread); the render thread applies
    // them in applyRequests() and refuses them there when their conditions do not hold.
    void postArm(bool armed);
    void send();
    void clear();
    void seek(int64_t frame);

    // Render thread.
    SORV_RT void requestArm(float value);
    SORV_RT void requestSend();
    SORV_RT void requestClear();
    SORV_RT void applyRequests();
    SORV_RT void record(const float* const* buffers, int bufferCount, int64_t frames);

    // Writer thread.
    void runJob(const WriterJob& job);

    // Panel (polling).
    std::vector<TakeSnapshot> takeSnapshots() const;

    bool hasTape() const { return tape_ != nullptr; }
    const float* tape() const { return tape_; }
    int64_t capacityFrames() const { return capacityFrames_; }
    double sampleRate() const { return sampleRate_; }
    int64_t channels() const { return 2; }
    int64_t headFrames() const { return headFrames_.load(std::memory_order_relaxed); }
    int64_t lengthFrames() const { return lengthFrames_.load(std::memory_order_relaxed); }
    int64_t pendingSeekFrames() const { return pendingSeekFrames_.load(std::memory_order_relaxed); }
    bool pendingClear() const { return pendingClear_.load(std::memory_order_acquire); }
    int64_t takeCount() const { return takeCount_.load(std::memory_order_acquire); }
    int64_t currentTake() const { return currentTake_; }
    bool isArmed() const { return isArmed_.load(std::memory_order_acquire); }
    bool armedRT() const { return armedRT_.load(std::memory_order_relaxed); }
    float peakLevel() const { return peakLevel_.load(std::memory_order_relaxed); }
    bool isSending() const { return isSending_.load(std::memory_order_acquire); }
    bool isClearing() const { return isClearing_.load(std::memory_order_acquire); }
    bool sendFailed() const { return sendFailed_.load(std::memory_order_acquire); }
    int64_t sendCounter() const { return sendCounter_.load(std::memory_order_acquire); }

private:
    SORV_RT void startTake();
    SORV_RT void resetTakes();
    void releaseTape();
    void exportTape(int64_t lengthFrames);
    void clearTape();

    // Written on the host thread while no render call runs; read everywhere afterwards.
    float* tape_ = nullptr;
    int64_t capacityFrames_ = 0;
    double sampleRate_ = 44100.0;

    std::atomic<int64_t> headFrames_{0};
    std::atomic<int64_t> lengthFrames_{0};
    std::atomic<int64_t> pendingSeekFrames_{-1};
    std::atomic<bool> pendingClear_{false};
    std::atomic<int64_t> takeCount_{0};
    std::array<std::atomic<int64_t>, kTakeSlots> takeStarts_{};
    std::array<std::atomic<int64_t>, kTakeSlots> takeEnds_{};
    std::atomic<float>* takeBuckets_ = nullptr; // kTakeSlots rows of kBucketsPerTake
    int64_t currentTake_ = -1; // render thread only
    bool wasArmed_ = false; // render thread only

    std::atomic<bool> armedRT_{false};
    std::atomic<bool> isArmed_{false};
    std::atomic<float> peakLevel_{0.0f};
    std::atomic<bool> isSending_{false};
    std::atomic<bool> isClearing_{false};
    std::atomic<bool> sendFailed_{false};
    std::atomic<int64_t> sendCounter_{0};

    // Panel-to-render-thread mailboxes.
    std::atomic<int> armRequest_{-1};
    std::atomic<bool> sendRequest_{false};
    std::atomic<bool> clearRequest_{false};

    WriterQueue* writer_ = nullptr;
};

} // namespace sorv::capture
