/*
 * Turns the session pad's position, or the engine's pan and distance while the panel shows, into a
 * target point that a disc follows on a spring. Both sources end in setTarget, which either snaps
 * or stores a start state (fromX_, fromY_), a start time (t0_) and a target_. Each tick computes
 * eased_ from those, and the disc getters derive their geometry from eased_ on every read. The
 * start state, time and target describe one motion, so they have to change together.
 */
#include "screens/recording/controls/spatial_overlay_model.h"

#include "audio/sorv_audio_engine.h"
#include "kit/kit_services.h"
#include "screens/recording/controls/moon_geometry.h"
#include "session/recording_session.h"

#include <cmath>
#include <numbers>

namespace sorv {

RecordingSession* SpatialOverlayModel::session() const
{
    return session_;
}

SorvAudioEngine* SpatialOverlayModel::engine() const
{
    return engine_;
}

namespace {

// Both tests are needed: an underdamped spring can pass through its target at speed. With target
// 0.5, a value of 0.50005 is near enough, but a velocity of 0.8 keeps it moving.
bool settled(const SpringState& s, double target)
{
    return std::abs(s.value - target) < 1e-4 && std::abs(s.velocity) < 1e-3;
}

} // namespace

SpatialOverlayModel::~SpatialOverlayModel()
{
    // The scheduled callback captures this, so it must not outlive the object.
    cancelTick();
}

void SpatialOverlayModel::setServices(KitServices* services)
{
    if (services_ == services)
        return;
    // Cancel before the swap: scheduler() may resolve through services_, and the tick's id belongs
    // to the clock that issued it.
    cancelTick();
    services_ = services;
    emit wiringChanged();
}

void SpatialOverlayModel::setSession(RecordingSession* session)
{
    if (session_ == session)
        return;
    session_ = session;
    rewire();
}

void SpatialOverlayModel::setEngine(SorvAudioEngine* engine)
{
    if (engine_ == engine)
        return;
    engine_ = engine;
    rewire();
}

KitScheduler* SpatialOverlayModel::scheduler() const
{
    if (scheduler_)
        return scheduler_;
    return services_ ? &services_->scheduler() : nullptr;
}

bool SpatialOverlayModel::reduceMotion() const
{
    return services_ && services_->reduceMotion();
}

void SpatialOverlayModel::rewire()
{
    for (const auto& c : connections_)
        disconnect(c);
    connections_.clear();
    if (session_)
        connections_.push_back(
            connect(&session_->pad(), &SessionPad::joystickChanged, this, &SpatialOverlayModel::followSession));
    if (engine_) {
        connections_.push_back(
            connect(&engine_->processor(), &InputProcessor::panChanged, this, &SpatialOverlayModel::followProcessor));
        connections_.push_back(connect(&engine_->processor(), &InputProcessor::distanceChanged, this,
                                       &SpatialOverlayModel::followProcessor));
    }
    emit wiringChanged();
    // Reads the new session at once instead of waiting for its next joystick signal; with no
    // session this hides the panel.
    followSession();
}

void SpatialOverlayModel::followSession()
{
    const bool shown = session_ && session_->pad().joystickActive();
    const bool appearing = shown && !shown_;
    if (shown_ != shown) {
        shown_ = shown;
        emit shownChanged();
    }
    if (!shown) {
        cancelTick();
        return;
    }
    const auto [x, y] = session_->pad().joystickValue();
    // A panel that appears starts where the pad stands, without easing in from the last touch.
    setTarget(QPointF(x, y), appearing);
}

void SpatialOverlayModel::followProcessor()
{
    if (!shown_ || !engine_)
        return;
    setTarget(QPointF(engine_->processor().pan(), engine_->processor().distance()), false);
}

void SpatialOverlayModel::setTarget(QPointF target, bool jump)
{
    KitScheduler* clock = scheduler();
    const bool valueMoved = target != target_;
    // The snap leaves t0_ alone, because a spring at rest on its target doesn't move however much
    // time has passed. discChanged goes out even for an unchanged target, since eased_ may have
    // been on its way there.
    if (jump || !clock || reduceMotion()) {
        cancelTick();
        target_ = target;
        eased_ = target;
        fromX_ = {target.x(), 0};
        fromY_ = {target.y(), 0};
        if (valueMoved)
            emit valueChanged();
        emit discChanged();
        return;
    }
    if (!valueMoved)
        return;
    // Retarget from where the disc is now, keeping its velocity, as an interactive spring does.
    const double now = clock->now();
    // These lines need the old target_ and t0_, so both are overwritten only afterwards. If the
    // target goes from 1 to 0.5 after 0.05 s, the state 0.05 s into the motion towards 1 becomes
    // the new start.
    fromX_ = springAt(kSpring, fromX_, target_.x(), now - t0_);
    fromY_ = springAt(kSpring, fromY_, target_.y(), now - t0_);
    t0_ = now;
    target_ = target;
    emit valueChanged();
    // A tick already pending serves the new motion too, so at most one is scheduled.
    if (!tick_)
        tick_ = clock->schedule(kTickSeconds, [this] { onTick(); });
}

void SpatialOverlayModel::onTick()
{
    // This id has fired; clearing it lets animating() turn false if no further tick is scheduled.
    tick_.reset();
    KitScheduler* clock = scheduler();
    if (!clock)
        return;
    const double t = clock->now() - t0_;
    const SpringState x = springAt(kSpring, fromX_, target_.x(), t);
    const SpringState y = springAt(kSpring, fromY_, target_.y(), t);
    // Once both axes rest, eased_ lands exactly on the target and no tick follows, which ends the
    // chain.
    if (settled(x, target_.x()) && settled(y, target_.y())) {
        eased_ = target_;
        fromX_ = {target_.x(), 0};
        fromY_ = {target_.y(), 0};
        t0_ = clock->now();
    } else {
        eased_ = QPointF(x.value, y.value);
        tick_ = clock->schedule(kTickSeconds, [this] { onTick(); });
    }
    emit discChanged();
}

void SpatialOverlayModel::cancelTick()
{
    if (!tick_)
        return;
    if (KitScheduler* clock = scheduler())
        clock->cancel(*tick_);
    tick_.reset();
}

QPointF SpatialOverlayModel::discOffset() const
{
    return spatialDisc(eased_.x(), eased_.y()).offset;
}

double SpatialOverlayModel::discDiameter() const
{
    return spatialDisc(eased_.x(), eased_.y()).diameter;
}

double SpatialOverlayModel::discPhase() const
{
    return spatialDisc(eased_.x(), eased_.y()).phase;
}

double SpatialOverlayModel::discAngle() const
{
    return spatialDisc(eased_.x(), eased_.y()).angle * 180.0 / std::numbers::pi;
}

} // namespace sorv
