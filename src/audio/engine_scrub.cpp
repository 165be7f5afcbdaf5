// Scrub and inertia on the main thread: the finger moves a target; the render core follows it
// (render_scrub.cpp) and, after a flick, glides on by itself.
#include "audio/sorv_audio_engine.h"

#include "store/sorv_tape.h"

#include <algorithm>
#include <cmath>

namespace sorv {

void SorvAudioEngine::beginScrub(double fingerFrac, double rateScale)
{
    if (!tape_)
        return;
    const std::int64_t end = tape_->writeEnd();
    const auto p = static_cast<double>(std::clamp<std::int64_t>(core_.playPosition.load(), 0, end));
    const bool wasPlaying = isPlaying_;
    setIsPlaying(false);
    setIsInertiaFlag(false);
    scrubTarget_ = p;
    core_.scrubTarget.store(p);
    core_.scrubBeginPosition.store(p);
    core_.scrubPositionShared.store(p);
    core_.scrubSmoothedShared.store(0.0);
    core_.scrubBeginGen.fetch_add(1, std::memory_order_release);
    scrubLastFingerFrac_ = fingerFrac;
    core_.scrubYScale.store(std::max(rateScale, 0.01));
    setIsScrubbingFlag(true);
    setCurrentTime(p / std::max(tape_->sampleRate(), 1.0));
    wasPlayingBeforeScrub_ = wasPlaying;
    startUITimer();
}

void SorvAudioEngine::updateScrub(double fingerFrac, double rateScale)
{
    if (!isScrubbing_ || !tape_)
        return;
    const double delta = fingerFrac - scrubLastFingerFrac_;
    const double d = std::fabs(delta);
    const double accel = d <= EngineRenderCore::scrubAccelKnee
        ? 1.0
        : (d / EngineRenderCore::scrubAccelKnee - 1.0) * EngineRenderCore::scrubAccelGain + 1.0;
    scrubLastFingerFrac_ = fingerFrac;
    core_.scrubYScale.store(std::max(rateScale, 0.01));
    const double moved =
        scrubTarget_ + accel * delta * tape_->sampleRate() * EngineRenderCore::scrubSecondsPerCanvasSweep;
    scrubTarget_ = std::max(std::min(moved, static_cast<double>(tape_->writeEnd())), 0.0);
    core_.scrubTarget.store(scrubTarget_);
}

void SorvAudioEngine::endScrub(bool resume)
{
    if (!isScrubbing_)
        return;
    const double v = core_.scrubSmoothedShared.load();
    if (std::fabs(v) <= EngineRenderCore::scrubSilenceThreshold) {
        setIsScrubbingFlag(false);
        setIsInertiaFlag(false);
        if (tape_) {
            const auto p = std::clamp<std::int64_t>(static_cast<std::int64_t>(core_.scrubPositionShared.load()), 0,
                                                    tape_->writeEnd());
            core_.playPosition.store(p);
            setCurrentTime(static_cast<double>(p) / std::max(tape_->sampleRate(), 1.0));
        }
    } else {
        // The glide speed is handed over before the flags change, so the render thread never sees
        // a glide without its speed.
        core_.inertiaStart.store(v);
        core_.inertiaGen.fetch_add(1, std::memory_order_release);
        setIsInertiaFlag(true);
        setIsScrubbingFlag(false);
    }
    if (resume && wasPlayingBeforeScrub_)
        setIsPlaying(true);
    wasPlayingBeforeScrub_ = false;
}

} // namespace sorv
