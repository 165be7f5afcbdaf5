/*
 * Turns finger moves into a target position on the tape and keeps the scrub and inertia flags here
 * in step with the render core's. A gesture runs begin(), then update() for the moves, then end(),
 * which either settles the head at once or hands it to the core as a glide. On the UI tick,
 * followGlide() picks up a glide the core has ended, and movePlayhead() shows the moving head and
 * then its resting place.
 */
#include "audio/engine_scrub.h"

#include "audio/engine_transport.h"
#include "audio/engine_ui_timer.h"
#include "audio/render_core.h"
#include "store/model/sorv_tape.h"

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

EngineScrub::EngineScrub(EngineRenderCore& core, EngineTransport& transport, EngineUITimer& uiTimer, QObject* parent)
    : QObject(parent), core_(core), transport_(transport), uiTimer_(uiTimer)
{}

void EngineScrub::setScrubbing(bool scrubbing)
{
    core_.setScrubbing(scrubbing);
    if (isScrubbing_ != scrubbing) {
        isScrubbing_ = scrubbing;
        emit isScrubbingChanged();
    }
    if (scrubbing)
        uiTimer_.wake();
}

void EngineScrub::setInertia(bool active)
{
    // Written even when the flag here already matches, since the core can end a glide before
    // followGlide() has noticed.
    core_.setInertiaActive(active);
    if (isInertiaActive_ != active) {
        isInertiaActive_ = active;
        emit isInertiaActiveChanged();
    }
    if (active)
        uiTimer_.wake();
}

void EngineScrub::begin(double fingerFrac, double rateScale)
{
    const SorvTape* tape = transport_.tape().get();
    if (!tape)
        return;
    const std::int64_t end = tape->writeEnd();
    const auto p = static_cast<double>(std::clamp<std::int64_t>(core_.playPosition(), 0, end));
    // Has to be read before the pause below, or end() would find nothing to resume.
    const bool wasPlaying = transport_.isPlaying();
    transport_.setPlaying(false);
    setInertia(false);
    target_ = p;
    core_.beginScrub(p);
    lastFingerFrac_ = fingerFrac;
    core_.setScrubYScale(std::max(rateScale, 0.01));
    setScrubbing(true);
    transport_.setCurrentTime(p / std::max(tape->sampleRate(), 1.0));
    wasPlayingBeforeScrub_ = wasPlaying;
    uiTimer_.start();
}

void EngineScrub::update(double fingerFrac, double rateScale)
{
    const SorvTape* tape = transport_.tape().get();
    if (!isScrubbing_ || !tape)
        return;
    const double delta = fingerFrac - lastFingerFrac_;
    const double d = std::fabs(delta);
    // Both branches give 1 at the knee, so the speed-up sets in without a jump. A move of 0.012 is
    // two knees: (2 - 1) * 1.4 + 1 = 2.4, which at 48000 Hz shifts the target by about 4147 frames
    // instead of 1728.
    const double accel = d <= kAccelKnee
        ? 1.0
        : (d / kAccelKnee - 1.0) * kAccelGain + 1.0;
    lastFingerFrac_ = fingerFrac;
    core_.setScrubYScale(std::max(rateScale, 0.01));
    const double moved = target_ + accel * delta * tape->sampleRate() * kSecondsPerCanvasSweep;
    // The clamped value is what the next move adds to, so a drag past either end stores no
    // overshoot and turning back moves the target at once.
    target_ = std::max(std::min(moved, static_cast<double>(tape->writeEnd())), 0.0);
    core_.setScrubTarget(target_);
}

void EngineScrub::end(bool resume)
{
    if (!isScrubbing_)
        return;
    const double v = core_.scrubSpeed();
    if (std::fabs(v) <= EngineRenderCore::scrubSilenceThreshold) {
        setScrubbing(false);
        setInertia(false);
        if (const SorvTape* tape = transport_.tape().get()) {
            const auto p = std::clamp<std::int64_t>(static_cast<std::int64_t>(core_.scrubPosition()), 0,
                                                    tape->writeEnd());
            core_.setPlayPosition(p);
            transport_.setCurrentTime(static_cast<double>(p) / std::max(tape->sampleRate(), 1.0));
        }
    } else {
        // The glide speed is handed over before the flags change, so the render thread never sees
        // a glide without its speed.
        core_.startGlide(v);
        // Inertia goes up before scrubbing goes down, so a slot run by either signal never finds
        // both flags off.
        setInertia(true);
        setScrubbing(false);
    }
    if (resume && wasPlayingBeforeScrub_)
        transport_.setPlaying(true);
    wasPlayingBeforeScrub_ = false;
}

bool EngineScrub::movePlayhead()
{
    const SorvTape* tape = transport_.tape().get();
    if (!tape)
        return false;
    const double r = std::max(tape->sampleRate(), 1.0);
    if (isScrubbing_ || isInertiaActive_) {
        transport_.setCurrentTime(core_.scrubPosition() / r);
        wasInScrubOrInertia_ = true;
        return true;
    }
    // Runs for one tick after both flags drop; still() stays false until then.
    if (wasInScrubOrInertia_) {
        // The release or the glide's end left the head where the scrub came to rest.
        transport_.setCurrentTime(static_cast<double>(core_.playPosition()) / r);
        wasInScrubOrInertia_ = false;
        return true;
    }
    return false;
}

void EngineScrub::followGlide()
{
    // The core's flag is already down, so only this side's flag and signal follow, without going
    // through setInertia().
    if (isInertiaActive_ && !core_.inertiaActive()) {
        isInertiaActive_ = false;
        emit isInertiaActiveChanged();
    }
}

} // namespace sorv
