#pragma once

// The tape's playback on the render thread, kept free of steps where it starts and ends: playback
// that begins (play, a resume, the tape handed back after a scrub or a glide) ramps in from
// silence, and playback that ends (stop, pause, a scrub taking over) leaves a tail that reads on
// from where it was while it ramps out. Both ramps are straight lines of rampFrames device frames.
// At a loop wrap both happen at once: what played ramps out as a tail while the loop's start ramps
// in. A seek or a tap on the canvas while playing goes on at once.
//
// Threads: whoever holds the render core's state (the render thread, or the main thread while no
// stream runs) makes every call. The render core owns one.

#include "platform/realtime/realtime.h"

#include <cmath>
#include <cstdint>

namespace sorv {

class SorvTape;

// The tape's stereo frame at `position` (tape frames), read between its neighbours; silence outside
// [0, end).
SORV_RT inline void readTapeFrame(const float* buffer, std::int64_t end, double position, float& left,
                                  float& right) noexcept
{
    const double whole = std::floor(position);
    const auto ip = static_cast<std::int64_t>(whole);
    if (ip < 0 || ip >= end) {
        left = right = 0.0f;
        return;
    }
    const auto f = static_cast<float>(position - whole);
    const float* a = buffer + 2 * ip;
    const float* b = buffer + 2 * (ip + 1 < end ? ip + 1 : ip);
    left = a[0] + (b[0] - a[0]) * f;
    right = a[1] + (b[1] - a[1]) * f;
}

class RenderPlayFade {
public:
    static constexpr std::uint32_t rampFrames = 480;

    // At the start of a block: whether the tape plays in it. Playback that sounded and does not
    // go on becomes the tail.
    SORV_RT void follow(bool plays) noexcept;
    // At the start of a block, before the tail is mixed: the head jumped back to the loop's start.
    SORV_RT void wrapped() noexcept;
    // The playback's gain for each of the block's `n` frames (0 while it does not play), and where
    // it stopped reading (tape frames).
    SORV_RT void rampIn(std::uint32_t n, float* gains) noexcept;
    SORV_RT void played(double end) noexcept { playedTo_ = end; }
    // Adds the tail of `tape`, read at `ratio` tape frames per device frame and at the playback
    // gains `gain`, to `left` and `right` (the same buffer for mono). False when no tail sounds.
    SORV_RT bool mixTail(const SorvTape& tape, std::uint32_t n, double ratio, const float* gain, float* left,
                         float* right) noexcept;
    // Silence at once, with no tail: the tape went away, or the stream starts anew.
    SORV_RT void cut() noexcept;

private:
    // What played so far goes on as the tail, ramping out from where it stopped.
    SORV_RT void playbackToTail() noexcept;

    static constexpr float step = 1.0f / static_cast<float>(rampFrames);

    float playGain_ = 0.0f; // > 0: the tape sounded up to playedTo_
    double playedTo_ = 0.0;
    float tailGain_ = 0.0f; // > 0: the tail sounds from tailAt_
    double tailAt_ = 0.0;
};

} // namespace sorv
