/*
 * Moves the scrubbing head through the tape block by block and turns its motion into sound. The
 * commands set the state that the next render() reads; render() takes a desired speed from the
 * finger's target, the glide or neither, eases a smoothed speed towards it and advances the head
 * by that. A separate fade gain sets the loudness, and position and speed are published in atomics
 * after the block.
 */
#include "audio/render_scrub.h"

#include "store/model/sorv_tape.h"

#include <algorithm>
#include <cmath>

namespace sorv {

void RenderScrub::begin(double frame) noexcept
{
    target_ = frame;
    position_ = frame;
    smoothedPerFrame_ = 0.0;
    envelopeGain_ = 0.0f;
    inertiaPerFrame_ = 0.0;
    glideFading_ = false;
    releaseFading_ = false;
    positionShared_.store(frame, std::memory_order_relaxed);
    smoothedShared_.store(0.0, std::memory_order_relaxed);
}

void RenderScrub::setScrubbing(bool on) noexcept
{
    // Reads the old scrubbing_ before the next line overwrites it: the change from on to off
    // starts the fade, and a second call with off ends it.
    releaseFading_ = scrubbing_ && !on;
    scrubbing_ = on;
}

void RenderScrub::glide(double framesPerFrame) noexcept
{
    inertiaPerFrame_ = framesPerFrame;
    glideFading_ = false;
}

void RenderScrub::setInertia(bool on) noexcept
{
    inertia_ = on;
    inertiaShared_.store(on, std::memory_order_relaxed);
}

void RenderScrub::endGlide() noexcept
{
    inertia_ = false;
    // The release store pairs with the acquire load in inertiaActive(), so a reader that sees
    // false also sees the position render() stored before it.
    inertiaShared_.store(false, std::memory_order_release);
}

std::optional<std::int64_t> RenderScrub::render(const SorvTape& t, std::uint32_t n, float* left, float* right,
                                                const float* gain, const float* beneathL,
                                                const float* beneathR) noexcept
{
    const bool beneath = beneathL != nullptr;
    const std::int64_t e0 = t.writeEnd();
    const float* buf = t.buffer();
    const double frames = static_cast<double>(n);
    double pos = position_;
    double desired = 0.0;
    if (scrubbing_) {
        // The floor of 0.01 keeps the clamp's bounds in order for a zero or negative scale. With a
        // scale of 1 and 480 frames, a target 1000 frames ahead gives a speed of 1, and one 240
        // ahead gives 0.5.
        const double rmax = std::max(std::min(rateScale_, maxRatePerFrame), 0.01);
        const double delta = std::clamp(target_ - pos, -rmax * frames, rmax * frames);
        desired = n > 0 ? delta / frames : 0.0;
    } else if (inertia_) {
        // The decay counts blocks, not time: a speed of 1 falls under the threshold of 0.05 after
        // 49 blocks, whatever their length.
        inertiaPerFrame_ *= inertiaDecayPerBlock;
        desired = inertiaPerFrame_;
        if (std::fabs(desired) < silenceThreshold)
            glideFading_ = true;
    }
    // Let go with no glide: the head slows to a stop while the sound fades.
    const bool released = !scrubbing_ && !inertia_;

    double sm = smoothedPerFrame_;
    float env = envelopeGain_;
    const bool still = std::fabs(desired) < silenceThreshold && std::fabs(sm) < silenceThreshold;
    const float envTarget = still || glideFading_ || released ? 0.0f : 1.0f;

    // Sound beneath has to pass through the loop, so the shortcut is for blocks without it. The
    // head stays put here and just its speed is eased.
    if (envTarget == 0.0f && env < envelopeSilence && !beneath) {
        std::fill_n(left, n, 0.0f);
        if (right != left)
            std::fill_n(right, n, 0.0f);
        // One linearised step for the whole block. The factor is held at 1 so that long blocks
        // land on the desired speed instead of overshooting it (or diverging past 2).
        const double a = std::min(frames * innerEaseAlpha, 1.0);
        smoothedPerFrame_ = a * desired + (1.0 - a) * sm;
    } else {
        for (std::uint32_t i = 0; i < n; ++i) {
            const double fl = std::floor(pos);
            const auto ip = static_cast<std::int64_t>(fl);
            env += (envTarget - env) * envelopeFadeAlpha;
            float sL = 0.0f, sR = 0.0f;
            // Interpolation needs the next frame too, so the tape's last frame and positions
            // outside the tape give silence while the head moves on.
            if (ip >= 0 && ip + 1 < e0) {
                const auto f = static_cast<float>(pos - fl);
                const float* a = buf + 2 * ip;
                sL = (a[0] + (a[2] - a[0]) * f) * gain[i] * env;
                sR = (a[1] + (a[3] - a[1]) * f) * gain[i] * env;
            }
            const float l = rt::softClip(sL + (beneath ? beneathL[i] : 0.0f));
            const float r = rt::softClip(sR + (beneath ? beneathR[i] : 0.0f));
            left[i] = l;
            if (right != left)
                right[i] = r;
            const double alpha = std::min((std::fabs(desired - sm) * rateErrorAdaptiveScale + 1.0) * innerEaseAlpha,
                                          innerEaseAlphaMax);
            sm += (desired - sm) * alpha;
            pos += sm;
        }
        smoothedPerFrame_ = sm;
        position_ = pos;
    }
    envelopeGain_ = env;
    positionShared_.store(position_, std::memory_order_relaxed);
    smoothedShared_.store(smoothedPerFrame_, std::memory_order_relaxed);
    if (released && env < envelopeSilence)
        releaseFading_ = false;
    // The glide ends once its fade is silent: the head stays where it came to rest.
    if (glideFading_ && env < envelopeSilence) {
        glideFading_ = false;
        // The head is not held inside the tape while it moves, so its resting place is clamped; e0
        // is the end, just after the last frame.
        return std::clamp<std::int64_t>(static_cast<std::int64_t>(position_), 0, e0);
    }
    return std::nullopt;
}

} // namespace sorv
