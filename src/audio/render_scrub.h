#pragma once

// The scrubbing head on the render thread: it follows the finger's target with a rate limit and a
// smoothed speed, reads the tape with linear interpolation, and after a flick glides on with a
// decaying speed. A glide whose speed has died away fades out as a held finger does before it
// hands the head back, and so does a finger let go while the scrub still sounded (unless playback
// takes over): neither stops on a step.
//
// Threads: whoever holds the render core's state (the render thread, or the main thread while no
// stream runs) makes every call but the readers; the main thread reads position(), speed() and
// inertiaActive(), which are atomics. The render core owns one.

#include "platform/realtime/realtime.h"

#include <atomic>
#include <cstdint>
#include <optional>

namespace sorv {

class SorvTape;

class RenderScrub {
public:
    static constexpr double maxRatePerFrame = 3.0;
    static constexpr double silenceThreshold = 0.05;
    static constexpr double innerEaseAlpha = 0.0015;
    static constexpr double rateErrorAdaptiveScale = 0.18;
    static constexpr double innerEaseAlphaMax = 0.012;
    static constexpr float envelopeFadeAlpha = 0.0015f;
    static constexpr double inertiaDecayPerBlock = 0.94;
    // Under this fade gain the scrub is silent.
    static constexpr float envelopeSilence = 0.0005f;

    // ---- The commands (holding the render state) ----
    // The head starts following the finger from `frame`.
    SORV_RT void begin(double frame) noexcept;
    SORV_RT void setTarget(double frame) noexcept { target_ = frame; }
    SORV_RT void setRateScale(double scale) noexcept { rateScale_ = scale; }
    SORV_RT void setScrubbing(bool on) noexcept;
    // After a flick: the head glides on from `framesPerFrame`, slowing down by itself.
    SORV_RT void glide(double framesPerFrame) noexcept;
    SORV_RT void setInertia(bool on) noexcept;

    // ---- The render pass ----
    // Whether this block is the scrub's: a finger or a glide moves the head, or a released
    // scrub's fade still sounds while the transport stands still.
    SORV_RT bool sounding(bool transportMoves) const noexcept
    {
        return scrubbing_ || inertia_ || (releaseFading_ && !transportMoves);
    }
    // One block of `n` frames of `tape` into `left` and `right` (the same buffer for mono), at the
    // playback gains `gain`, with `beneathL`/`beneathR` mixed in before the soft clip (the monitored
    // input and playback's fading tail; null when nothing sounds beneath). When a glide's fade fell
    // silent, returns the frame where the head came to rest: the caller moves the transport's head
    // there, then calls endGlide().
    SORV_RT std::optional<std::int64_t> render(const SorvTape& tape, std::uint32_t n, float* left, float* right,
                                               const float* gain, const float* beneathL,
                                               const float* beneathR) noexcept;
    // The glide is over; a reader who sees it over sees the head where render() left it.
    SORV_RT void endGlide() noexcept;

    // ---- Readers (main thread), after the newest block ----
    double position() const noexcept { return positionShared_.load(std::memory_order_relaxed); }
    // The smoothed speed, in frames per frame.
    double speed() const noexcept { return smoothedShared_.load(std::memory_order_relaxed); }
    bool inertiaActive() const noexcept { return inertiaShared_.load(std::memory_order_acquire); }
    // The fade gain: the render thread's own, for a test to read between blocks.
    float envelopeGain() const noexcept { return envelopeGain_; }

private:
    std::atomic<bool> inertiaShared_{false};
    std::atomic<double> positionShared_{0.0};
    std::atomic<double> smoothedShared_{0.0};

    bool scrubbing_ = false;
    bool inertia_ = false;
    double target_ = 0.0;
    double rateScale_ = 1.0;
    double position_ = 0.0;
    double smoothedPerFrame_ = 0.0;
    float envelopeGain_ = 0.0f;
    double inertiaPerFrame_ = 0.0;
    bool glideFading_ = false; // the glide's speed died away; it ends when its fade is silent
    bool releaseFading_ = false; // the finger let go with no glide; the scrub fades out in place
};

} // namespace sorv
