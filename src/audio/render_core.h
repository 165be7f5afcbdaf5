#pragma once

// Everything the audio render callback touches, in one place. The main thread talks to it only
// through the atomics below and the hand-off rings; the render thread owns the plain members.
// render() runs one hardware block; an offline harness calls it directly, block by block.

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
};

class EngineRenderCore {
public:
    static constexpr std::uint32_t maxFrames = 4096;
    static constexpr std::int64_t liveCap = 48000;
    static constexpr float normalizationTarget = 0.95f;
    static constexpr float maxNormalizationGain = 16.0f;
    static constexpr float peakRelaxRate = 0.02f;
    static constexpr double handOffSeconds = 0.033;

    // Scrub and inertia tuning.
    static constexpr double scrubMaxRatePerFrame = 3.0;
    static constexpr double scrubSilenceThreshold = 0.05;
    static constexpr double scrubInnerEaseAlpha = 0.0015;
    static constexpr double scrubAccelKnee = 0.006;
    static constexpr double scrubAccelGain = 1.4;
    static constexpr double scrubSecondsPerCanvasSweep = 3.0;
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

    // ---- Shared with the main thread ----
    std::atomic<bool> alive{false};
    std::atomic<bool> unitPresent{false};
    std::atomic<bool> isPlaying{false};
    std::atomic<bool> isRecording{false};
    std::atomic<bool> isScrubbing{false};
    std::atomic<bool> isInertiaActive{false};
    std::atomic<bool> monitorOn{false};
    std::atomic<bool> loopActiveFlag{false};
    std::atomic<std::int64_t> playPosition{0};
    std::atomic<std::int64_t> pendingSeekSample{-1};
    std::atomic<std::int64_t> loopStartSample{0};
    std::atomic<std::int64_t> loopEndSample{0};
    std::atomic<float> normalizationGain{1.0f};
    std::atomic<SorvTape*> tape{nullptr};
    std::atomic<SorvTape*> layerTape{nullptr};
    std::atomic<double> deviceRate{48000.0};
    std::atomic<std::uint64_t> renderPasses{0};
    // Blocks the device said came after an over- or underflow (its xruns).
    std::atomic<std::uint64_t> xrunBlocks{0};
    std::atomic<std::uint64_t> liveTotal{0};
    std::atomic<float> recEnvShared{0.0f}; // the recording envelope, for inspection
    std::atomic<std::uint32_t> takeGen{0}; // bumped by take start and stop
    std::atomic<std::uint32_t> layerGen{0}; // bumped when a take resets the layer head
    std::atomic<bool> zeroEnvelope{false}; // set before a unit starts

    // Scrub: the main thread moves the target and begins/ends; the render thread follows.
    std::atomic<double> scrubTarget{0.0};
    std::atomic<double> scrubYScale{1.0};
    std::atomic<double> scrubBeginPosition{0.0};
    std::atomic<std::uint32_t> scrubBeginGen{0};
    std::atomic<double> inertiaStart{0.0};
    std::atomic<std::uint32_t> inertiaGen{0};
    std::atomic<double> scrubPositionShared{0.0};
    std::atomic<double> scrubSmoothedShared{0.0};

    // The screen video's tap on the output; attach and detach from the main thread only.
    void attachTap(AudioTap* tap) noexcept;
    // After this returns, no render pass touches the tap any more.
    void detachTap() noexcept;

    SpscRing<RenderHandOff, 256> handOffs;
    SpscRing<float, 16384> levelRing;

    // ---- Render thread only (readable by tests between blocks) ----
    float recEnv = 0.0f;
    float observedPeak = 0.0f;
    float maxLevel = 1.0f;
    bool seekFading = false;
    bool seekResuming = false;
    double scrubPosition = 0.0;
    double scrubSmoothedPerFrame = 0.0;
    float scrubEnvelopeGain = 0.0f;
    double inertiaPerFrame = 0.0;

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
    SORV_RT void feedTap(Output out, std::uint32_t n, bool monitor) noexcept;

    std::atomic<AudioTap*> tap_{nullptr};
    std::atomic<int> tapUsers_{0}; // render passes inside feedTap right now

    InputFXChain* inputFX_;
    InputProcessor& processor_;

    std::unique_ptr<float[]> inL_, inR_, procL_, procR_, routedScratch_, envScratch_;
    std::unique_ptr<float[]> liveRing_;
    std::int64_t liveWrite_ = 0;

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
