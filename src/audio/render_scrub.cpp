// The scrub and inertia render path of EngineRenderCore: the head follows the finger's target with
// a rate limit and a smoothed speed, reads the tape with linear interpolation, and after a flick
// glides on with a decaying speed. A glide whose speed has died away fades out as a held finger
// does before it hands the head back, and so does a finger let go while the scrub still sounded
// (unless playback takes over): neither stops on a step.
#include "audio/render_core.h"

#include "store/sorv_tape.h"

#include <algorithm>
#include <cmath>

namespace sorv {

void EngineRenderCore::renderScrub(SorvTape& t, std::uint32_t n, Output out) noexcept
{
    const bool monitor = monitor_;
    const float* gain = gainScratch_.get();
    const std::int64_t e0 = t.writeEnd();
    const float* buf = t.buffer();
    const double frames = static_cast<double>(n);
    double pos = scrubPosition_;
    double desired = 0.0;
    if (scrubbing_) {
        const double rmax = std::max(std::min(scrubYScale_, scrubMaxRatePerFrame), 0.01);
        const double delta = std::clamp(scrubTarget_ - pos, -rmax * frames, rmax * frames);
        desired = n > 0 ? delta / frames : 0.0;
    } else if (inertia_) {
        inertiaPerFrame_ *= inertiaDecayPerBlock;
        desired = inertiaPerFrame_;
        if (std::fabs(desired) < scrubSilenceThreshold)
            glideFading_ = true;
    }
    // Let go with no glide: the head slows to a stop while the sound fades.
    const bool released = !scrubbing_ && !inertia_;

    double sm = scrubSmoothedPerFrame_;
    float env = scrubEnvelopeGain_;
    const bool still = std::fabs(desired) < scrubSilenceThreshold && std::fabs(sm) < scrubSilenceThreshold;
    const float envTarget = still || glideFading_ || released ? 0.0f : 1.0f;

    if (envTarget == 0.0f && env < envelopeSilence && !monitor) {
        std::fill_n(out.left, n, 0.0f);
        if (out.right != out.left)
            std::fill_n(out.right, n, 0.0f);
        // One linearised step for the whole block. The factor is held at 1 so that long blocks
        // land on the desired speed instead of overshooting it (or diverging past 2).
        const double a = std::min(frames * scrubInnerEaseAlpha, 1.0);
        scrubSmoothedPerFrame_ = a * desired + (1.0 - a) * sm;
    } else {
        for (std::uint32_t i = 0; i < n; ++i) {
            const double fl = std::floor(pos);
            const auto ip = static_cast<std::int64_t>(fl);
            env += (envTarget - env) * scrubEnvelopeFadeAlpha;
            float sL = 0.0f, sR = 0.0f;
            if (ip >= 0 && ip + 1 < e0) {
                const auto f = static_cast<float>(pos - fl);
                const float* a = buf + 2 * ip;
                sL = (a[0] + (a[2] - a[0]) * f) * gain[i] * env;
                sR = (a[1] + (a[3] - a[1]) * f) * gain[i] * env;
            }
            const float l = rt::softClip(sL + (monitor ? procL_[i] : 0.0f));
            const float r = rt::softClip(sR + (monitor ? procR_[i] : 0.0f));
            out.left[i] = l;
            if (out.right != out.left)
                out.right[i] = r;
            const double alpha =
                std::min((std::fabs(desired - sm) * scrubRateErrorAdaptiveScale + 1.0) * scrubInnerEaseAlpha,
                         scrubInnerEaseAlphaMax);
            sm += (desired - sm) * alpha;
            pos += sm;
        }
        scrubSmoothedPerFrame_ = sm;
        scrubPosition_ = pos;
    }
    scrubEnvelopeGain_ = env;
    scrubPositionShared_.store(scrubPosition_, std::memory_order_relaxed);
    scrubSmoothedShared_.store(scrubSmoothedPerFrame_, std::memory_order_relaxed);
    // The glide ends once its fade is silent: the head stays where it came to rest, stored before
    // the flag so that a reader who sees the glide over sees that position.
    if (released && env < envelopeSilence)
        releaseFading_ = false;
    if (glideFading_ && env < envelopeSilence) {
        glideFading_ = false;
        moveHead(std::clamp<std::int64_t>(static_cast<std::int64_t>(scrubPosition_), 0, e0));
        inertia_ = false;
        inertiaShared_.store(false, std::memory_order_release);
    }
}

} // namespace sorv
