#include "audio/render_play_fade.h"

#include "store/model/sorv_tape.h"

#include <algorithm>
#include <cmath>

namespace sorv {

void RenderPlayFade::follow(bool plays) noexcept
{
    if (!plays)
        playbackToTail();
}

void RenderPlayFade::wrapped() noexcept
{
    playbackToTail();
}

void RenderPlayFade::playbackToTail() noexcept
{
    if (playGain_ <= 0.0f)
        return;
    // One tail at a time: of playback stopped again while the last stop's tail still sounds (within
    // a ramp of each other), the louder one goes on and the other ends at once.
    if (playGain_ >= tailGain_) {
        tailGain_ = playGain_;
        tailAt_ = playedTo_;
    }
    playGain_ = 0.0f;
}

void RenderPlayFade::rampIn(std::uint32_t n, float* gains) noexcept
{
    float g = playGain_;
    for (std::uint32_t i = 0; i < n; ++i) {
        g = std::min(g + step, 1.0f);
        gains[i] = g;
    }
    playGain_ = g;
}

bool RenderPlayFade::mixTail(const SorvTape& tape, std::uint32_t n, double ratio, const float* gain, float* left,
                             float* right) noexcept
{
    if (tailGain_ <= 0.0f)
        return false;
    const float* buffer = tape.buffer();
    const std::int64_t end = tape.writeEnd();
    float g = tailGain_;
    double at = tailAt_;
    for (std::uint32_t i = 0; i < n && g > 0.0f; ++i) {
        g = std::max(g - step, 0.0f);
        float l = 0.0f, r = 0.0f;
        readTapeFrame(buffer, end, at, l, r);
        left[i] += g * gain[i] * l;
        if (right != left)
            right[i] += g * gain[i] * r;
        at += ratio;
    }
    tailGain_ = g;
    tailAt_ = at;
    return true;
}

void RenderPlayFade::cut() noexcept
{
    playGain_ = 0.0f;
    tailGain_ = 0.0f;
}

} // namespace sorv
