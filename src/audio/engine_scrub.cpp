// Scrub and inertia on the main thread: the finger moves a target; the render core follows it
// (render_scrub.cpp) and, after a flick, glides on by itself.
#include "audio/sorv_audio_engine.h"

#include "store/sorv_tape.h"

#include <algorithm>
#include <cmath>

namespace sorv {

namespace {
// A drag across the whole canvas moves the head this many seconds; a finger moving faster than
// the knee (canvas widths per move) moves it further, by the gain for every knee beyond it.
constexpr double kSecondsPerCanvasSweep = 3.0;
constexpr double kAccelKnee = 0.006;
constexpr double kAccelGain = 1.4;
} // namespace

void SorvAudioEngine::beginScrub(double fingerFrac, double rateScale)
{
    if (!tape_)
        return;
    const std::int64_t end = tape_->writeEnd();
    const auto p = static_cast<double>(std::clamp<std::int64_t>(core_.playPosition(), 0, end));
    const bool wasPlaying = isPlaying_;
    setIsPlaying(false);
    setIsInertiaFlag(false);
    scrubTarget_ = p;
    core_.beginScrub(p);
    scrubLastFingerFrac_ = fingerFrac;
    core_.setScrubYScale(std::max(rateScale, 0.01));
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
    const double accel = d <= kAccelKnee
        ? 1.0
        : (d / kAccelKnee - 1.0) * kAccelGain + 1.0;
    scrubLastFingerFrac_ = fingerFrac;
    core_.setScrubYScale(std::max(rateScale, 0.01));
    const double moved =
        scrubTarget_ + accel * delta * tape_->sampleRate() * kSecondsPerCanvasSweep;
    scrubTarget_ = std::max(std::min(moved, static_cast<double>(tape_->writeEnd())), 0.0);
    core_.setScrubTarget(scrubTarget_);
}

void SorvAudioEngine::endScrub(bool resume)
{
    if (!isScrubbing_)
        return;
    const double v = core_.scrubSpeed();
    if (std::fabs(v) <= EngineRenderCore::scrubSilenceThreshold) {
        setIsScrubbingFlag(false);
        setIsInertiaFlag(false);
        if (tape_) {
            const auto p = std::clamp<std::int64_t>(static_cast<std::int64_t>(core_.scrubPosition()), 0,
                                                    tape_->writeEnd());
            core_.setPlayPosition(p);
            setCurrentTime(static_cast<double>(p) / std::max(tape_->sampleRate(), 1.0));
        }
    } else {
        // The glide speed is handed over before the flags change, so the render thread never sees
        // a glide without its speed.
        core_.startGlide(v);
        setIsInertiaFlag(true);
        setIsScrubbingFlag(false);
    }
    if (resume && wasPlayingBeforeScrub_)
        setIsPlaying(true);
    wasPlayingBeforeScrub_ = false;
}

} // namespace sorv
