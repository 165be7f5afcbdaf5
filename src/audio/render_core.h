#pragma once

// Everything the audio render callback touches, in one place. render() runs one hardware block;
// an offline harness calls it directly, block by block.
//
// Threads: the render thread runs render() and owns every plain member. The main thread (and the
// engine's lifecycle queue, for the lifecycle flags) talks to it only through the named calls
// below, each a lock-free atomic, and reads its results from the hand-off rings. The render
// thread picks up what the main thread set at the top of its next block.

#include "platform/audio_device.h"
#include "platform/realtime.h"
#include "platform/spsc_ring.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

namespace sorv {

class AudioTap;
class InputFXChain;
class WakeEvent;
class InputProcessor;
class SorvTape;

// Where the take's playhead jumped at the end of a batch: back to the loop start, or to a seek's
// target. A batch never spans a jump, so what it recorded lies wholly before it.
enum class HandOffCut : std::uint8_t { none, wrap, split };

// One batch of render results for the main thread, at most every 0.033 s of audio, and at once
// when the take's playhead jumps.
struct RenderHandOff {
    float level = 0; // block peak / max(maxLevel, 0.1) of the newest block
    std::int64_t samples = 0; // tape frames recorded since the previous hand-off
    std::uint32_t discardLevels = 0; // level entries of an older take to drop first
    std::uint32_t levelCount = 0; // block peaks that belong to this batch
    HandOffCut cut = HandOffCut::none; // the jump that ended the batch
    std::int64_t jumpedTo = -1; // the frame the playhead jumped to
    std::uint32_t takeGen = 0; // the take the batch belongs to
    // When the render thread recorded the batch's first frame (steady clock, nanoseconds since
    // its epoch); 0 while the batch has recorded nothing.
    std::int64_t firstRecordedAt = 0;
};

class EngineRenderCore {
public:
    static constexpr std::uint32_t maxFrames = 4096;
    static constexpr std::int64_t liveCap = 48000;
    static constexpr float normalizationTarget = 0.95f;
    static constexpr float maxNormalizationGain = 16.0f;
    static constexpr double handOffSeconds = 0.033;
    // Input below this level (of the hand-off's scale) shows as silence: it neither keeps the main
    // thread's timer running nor wakes it.
    static constexpr float stillLevel = 0.01f;

    // Meter: the reference level the block peaks are shown against relaxes towards the loudest
    // peak seen in the take, once that peak is loud enough to stand for the input's level.
    static constexpr float peakRelaxRate = 0.02f;
    static constexpr float loudPeak = 0.15f;
    static constexpr float minMeterReference = 0.1f;

    // Recording envelope, eased towards its target by a rate per frame: a take fades in and out
    // with a time constant of some 14 ms at 48 kHz; a seek while recording fades out faster until
    // quiet, jumps, and fades back in as fast until nearly full. Under envelopeSilence nothing is
    // written, and a stopped head renders idle.
    static constexpr float recordFadeRate = 0.0015f;
    static constexpr float seekFadeRate = 0.02f;
    static constexpr float seekQuietLevel = 0.02f;
    static constexpr float seekResumedLevel = 0.9f;
    static constexpr float envelopeSilence = 0.0005f;

    // Scrub and inertia tuning.
    static constexpr double scrubMaxRatePerFrame = 3.0;
    static constexpr double scrubSilenceThreshold = 0.05;
    static constexpr double scrubInnerEaseAlpha = 0.0015;
    static constexpr double scrubRateErrorAdaptiveScale = 0.18;
    static constexpr double scrubInnerEaseAlphaMax = 0.012;
    static constexpr float scrubEnvelopeFadeAlpha = 0.0015f;
    static constexpr double inertiaDecayPerBlock = 0.94;

    EngineRenderCore(InputFXChain* inputFX, InputProcessor& processor);

    // The device's render entry (context = this core).
    SORV_RT static void renderCallback(void* context, const AudioBlock& block) noexcept;
    // One block: input pull, effect chain, input processor, meters, tape, output.
    SORV_RT void render(const AudioBlock& block) noexcept;

    // Newest min(n, liveTotal, 48000) samples of the live ring, oldest first. Main thread.
    int copyLive(float* destination, int n) const;

    // ---- The stream's life (lifecycle queue) ----
    // Rendering happens only while the stream is alive and has a unit; otherwise blocks are silent.
    void setAlive(bool alive) noexcept { alive_.store(alive, std::memory_order_release); }
    bool alive() const noexcept { return alive_.load(); }
    void setUnitPresent(bool present) noexcept { unitPresent_.store(present, std::memory_order_release); }
    bool unitPresent() const noexcept { return unitPresent_.load(); }
    void setDeviceRate(double rate) noexcept { deviceRate_.store(rate); }
    double deviceRate() const noexcept { return deviceRate_.load(); }
    // The next block starts the recording envelope from silence (a unit about to start).
    void zeroEnvelopeAtNextBlock() noexcept { zeroEnvelope_.store(true, std::memory_order_release); }
    // Blocks rendered so far, and those the device said came after an over- or underflow.
    std::uint64_t renderPasses() const noexcept { return renderPasses_.load(); }
    std::uint64_t xrunBlocks() const noexcept { return xrunBlocks_.load(std::memory_order_relaxed); }

    // ---- The main thread's wake-up (main thread) ----
    // While the main thread drains the hand-offs only now and then (nothing moves on screen), the
    // first hand-off that carries a signal clears the mark and notifies `wake`, once. The wake
    // outlives the render stream.
    void setMainWake(WakeEvent* wake) noexcept { mainWake_.store(wake, std::memory_order_release); }
    // Marks the main thread asleep; a hand-off pushed before the render thread could see the mark
    // is still in the ring, so drain the hand-offs after this call.
    void markMainAsleep() noexcept;
    void markMainAwake() noexcept { mainAsleep_.store(false); }

    // ---- Transport (main thread) ----
    void setPlaying(bool playing) noexcept { isPlaying_.store(playing, std::memory_order_release); }
    void setRecording(bool recording) noexcept { isRecording_.store(recording, std::memory_order_release); }
    void setMonitor(bool on) noexcept { monitorOn_.store(on); }
    bool monitor() const noexcept { return monitorOn_.load(); }
    void setNormalizationGain(float gain) noexcept { normalizationGain_.store(gain); }
    float normalizationGain() const noexcept { return normalizationGain_.load(); }
    // The tapes the render thread plays and records into; a replaced one may still be in the
    // running block (see renderPasses()).
    void setTape(SorvTape* tape) noexcept { tape_.store(tape, std::memory_order_release); }
    void setLayerTape(SorvTape* tape) noexcept { layerTape_.store(tape, std::memory_order_release); }
    // The play head in tape frames; the render thread moves it while playing or recording.
    void setPlayPosition(std::int64_t frame) noexcept { playPosition_.store(frame); }
    std::int64_t playPosition() const noexcept { return playPosition_.load(); }
    // A seek the render thread carries out at its next block, fading a take out and in around it.
    void requestSeek(std::int64_t frame) noexcept { pendingSeekSample_.store(frame, std::memory_order_release); }
    bool seekPending() const noexcept { return pendingSeekSample_.load() >= 0; }
    void setLoop(std::int64_t startFrame, std::int64_t endFrame, bool active) noexcept;
    std::int64_t loopStart() const noexcept { return loopStartSample_.load(); }
    std::int64_t loopEnd() const noexcept { return loopEndSample_.load(); }
    bool loopActive() const noexcept { return loopActiveFlag_.load(); }
    // The recording envelope after the newest block.
    float recordEnvelope() const noexcept { return recEnvShared_.load(); }
    // A take starts (its counters, meter reference and layer head reset at the next block) or
    // ends (its pending counts are dropped); hand-offs carry the take they belong to.
    void beginTake() noexcept;
    void endTake() noexcept { takeGen_.fetch_add(1, std::memory_order_release); }
    std::uint32_t currentTake() const noexcept { return takeGen_.load(); }

    // ---- Scrub and inertia (main thread) ----
    // The head starts following the finger from `frame` at the next block.
    void beginScrub(double frame) noexcept;
    void setScrubbing(bool scrubbing) noexcept { isScrubbing_.store(scrubbing, std::memory_order_release); }
    void setScrubTarget(double frame) noexcept { scrubTarget_.store(frame); }
    double scrubTarget() const noexcept { return scrubTarget_.load(); }
    void setScrubYScale(double scale) noexcept { scrubYScale_.store(scale); }
    double scrubYScale() const noexcept { return scrubYScale_.load(); }
    // After a flick: the head glides on from `framesPerFrame`, slowing down by itself, and clears
    // the inertia flag when it stops.
    void startGlide(double framesPerFrame) noexcept;
    void setInertiaActive(bool active) noexcept { isInertiaActive_.store(active, std::memory_order_release); }
    bool inertiaActive() const noexcept { return isInertiaActive_.load(std::memory_order_acquire); }
    // Where the scrubbing head is and its smoothed speed (frames per frame), after the newest block.
    double scrubPosition() const noexcept { return scrubPositionShared_.load(); }
    double scrubSpeed() const noexcept { return scrubSmoothedShared_.load(); }
    // The scrub's fade gain: the render thread's own, for a test to read between blocks.
    float scrubEnvelopeGain() const noexcept { return scrubEnvelopeGain_; }

    // ---- Results (main thread) ----
    bool popHandOff(RenderHandOff& message) noexcept { return handOffs_.pop(message); }
    bool popLevel(float& level) noexcept { return levelRing_.pop(level); }

    // The screen video's tap on the output; attach and detach from the main thread only.
    void attachTap(AudioTap* tap) noexcept;
    // After this returns, no render pass touches the tap any more.
    void detachTap() noexcept;

private:
    struct Output {
        float* left;
        float* right;
    };
    SORV_RT void pullInput(const AudioBlock& block, std::uint32_t n) noexcept;
    SORV_RT void processInput(std::uint32_t n) noexcept;
    SORV_RT float blockPeak(std::uint32_t n) const noexcept;
    SORV_RT void feedLiveRing(std::uint32_t n) noexcept;
    SORV_RT void renderTape(SorvTape& tape, std::uint32_t n, Output out, bool recording, bool monitor, float gain,
                            float target, float rate, float peak) noexcept;
    SORV_RT void renderIdle(std::uint32_t n, Output out, bool monitor) noexcept;
    SORV_RT void renderScrub(SorvTape& tape, std::uint32_t n, Output out, bool monitor, float gain) noexcept;
    SORV_RT void syncTakeState() noexcept;
    SORV_RT void handOff(float peak, std::uint32_t n) noexcept;
    // Ends the batch at a jump of the take's playhead and sends it at once.
    SORV_RT void endBatchAtJump(HandOffCut cut, std::int64_t jumpedTo, float peak) noexcept;
    SORV_RT bool pushPending(float peak) noexcept;
    // A hand-off with a signal went out: the main thread, if asleep, is woken.
    SORV_RT void wakeMain() noexcept;
    SORV_RT void feedTap(Output out, std::uint32_t n, bool monitor) noexcept;

    // ---- Shared with the main thread ----
    std::atomic<bool> alive_{false};
    std::atomic<bool> unitPresent_{false};
    std::atomic<bool> isPlaying_{false};
    std::atomic<bool> isRecording_{false};
    std::atomic<bool> isScrubbing_{false};
    std::atomic<bool> isInertiaActive_{false};
    std::atomic<bool> monitorOn_{false};
    std::atomic<bool> loopActiveFlag_{false};
    std::atomic<std::int64_t> playPosition_{0};
    std::atomic<std::int64_t> pendingSeekSample_{-1};
    std::atomic<std::int64_t> loopStartSample_{0};
    std::atomic<std::int64_t> loopEndSample_{0};
    std::atomic<float> normalizationGain_{1.0f};
    std::atomic<SorvTape*> tape_{nullptr};
    std::atomic<SorvTape*> layerTape_{nullptr};
    std::atomic<double> deviceRate_{48000.0};
    std::atomic<std::uint64_t> renderPasses_{0};
    std::atomic<std::uint64_t> xrunBlocks_{0};
    std::atomic<std::uint64_t> liveTotal_{0};
    std::atomic<float> recEnvShared_{0.0f};
    std::atomic<std::uint32_t> takeGen_{0}; // bumped by take start and stop
    std::atomic<std::uint32_t> layerGen_{0}; // bumped when a take resets the layer head
    std::atomic<bool> zeroEnvelope_{false};
    std::atomic<bool> mainAsleep_{false};
    std::atomic<WakeEvent*> mainWake_{nullptr};

    // Scrub: the main thread moves the target and begins/ends; the render thread follows.
    std::atomic<double> scrubTarget_{0.0};
    std::atomic<double> scrubYScale_{1.0};
    std::atomic<double> scrubBeginPosition_{0.0};
    std::atomic<std::uint32_t> scrubBeginGen_{0};
    std::atomic<double> inertiaStart_{0.0};
    std::atomic<std::uint32_t> inertiaGen_{0};
    std::atomic<double> scrubPositionShared_{0.0};
    std::atomic<double> scrubSmoothedShared_{0.0};

    SpscRing<RenderHandOff, 256> handOffs_;
    SpscRing<float, 16384> levelRing_;

    std::atomic<AudioTap*> tap_{nullptr};
    std::atomic<int> tapUsers_{0}; // render passes inside feedTap right now

    // ---- Render thread only ----
    InputFXChain* inputFX_;
    InputProcessor& processor_;

    std::unique_ptr<float[]> inL_, inR_, procL_, procR_, routedScratch_, envScratch_;
    std::unique_ptr<float[]> liveRing_;
    std::int64_t liveWrite_ = 0;

    float recEnv_ = 0.0f;
    float observedPeak_ = 0.0f;
    float maxLevel_ = 1.0f;
    bool seekFading_ = false;
    bool seekResuming_ = false;
    double scrubPosition_ = 0.0;
    double scrubSmoothedPerFrame_ = 0.0;
    float scrubEnvelopeGain_ = 0.0f;
    double inertiaPerFrame_ = 0.0;
    bool glideFading_ = false; // the glide's speed died away; it ends when its fade is silent

    bool stereoInput_ = false;
    // Fractional part of the play position when the tape's rate differs from the device's.
    double playPhase_ = 0.0;
    std::int64_t lastPlayPosition_ = 0;
    std::int64_t layerHead_ = 0;
    std::uint64_t sampleTime_ = 0;

    // The hand-off being gathered.
    RenderHandOff pending_;
    std::int64_t framesSinceHandOff_ = 0;
    std::uint32_t seenTakeGen_ = 0;
    std::uint32_t seenLayerGen_ = 0;
    std::uint32_t seenScrubBeginGen_ = 0;
    std::uint32_t seenInertiaGen_ = 0;
};

} // namespace sorv
