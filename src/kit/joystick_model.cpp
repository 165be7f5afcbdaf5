/*
 * Keeps a thumb offset in pixels and a pair of values in step. Drags and keys move the offset and
 * derive the values from it through write(); values set from outside move the offset through
 * placeFromValues(). A drag or a running recentring owns the offset, so outside values don't move
 * it meanwhile. A press that never passes the tap slop ends in a spring back to the centre, driven
 * by scheduler ticks.
 */
#include "kit/joystick_model.h"

#include "kit/kit_services.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sorv {

namespace {

constexpr double kValueEpsilon = 0.001;

} // namespace

JoystickModel::JoystickModel(QObject* parent) : QObject(parent)
{}

JoystickModel::~JoystickModel()
{
    // The scheduled tick captures this, so it must not outlive the model.
    if (timer_ && scheduler())
        scheduler()->cancel(timer_->tick);
}

// A damped spring released from rest at `start`, with a natural period of 0.32 s. It swings past
// zero by about 5% of the start; after 0.5 s about 0.15% is left, which the last tick replaces
// with an exact zero.
double JoystickModel::springValue(double start, double t)
{
    constexpr double zeta = 0.7;
    const double omega = 2 * std::numbers::pi / 0.32;
    const double omegaD = omega * std::sqrt(1 - zeta * zeta);
    return start * std::exp(-zeta * omega * t) * (std::cos(omegaD * t) + zeta * omega / omegaD * std::sin(omegaD * t));
}

QColor JoystickModel::tintAt(double y, const QColor& tint, const QColor& top, const QColor& bottom)
{
    if (!top.isValid() || !bottom.isValid())
        return tint;
    // Maps y from −1…1 to 0…1, so y = 0.5 mixes 75% top with 25% bottom. NaN counts as the centre,
    // since clamp alone would pass it on.
    const double t = std::clamp((std::clamp(std::isnan(y) ? 0.0 : y, -1.0, 1.0) + 1) / 2, 0.0, 1.0);
    const QColor a = bottom.toRgb(), b = top.toRgb();
    const auto mix = [t](double lo, double hi) { return lo + t * (hi - lo); };
    return QColor::fromRgbF(float(mix(a.redF(), b.redF())), float(mix(a.greenF(), b.greenF())),
                            float(mix(a.blueF(), b.blueF())), 1.0f);
}

QString JoystickModel::formatReadout(float x, float y)
{
    return QString::asprintf("%+.2f, %+.2f", double(x), double(y));
}

QString JoystickModel::idleCaption(const QString& idleLabel, const QString& xLabel, const QString& yLabel)
{
    const QString caption = idleLabel.isEmpty() ? yLabel + QStringLiteral(" \u00B7 ") + xLabel : idleLabel;
    return caption.toUpper();
}

void JoystickModel::setServices(KitServices* services)
{
    if (services_ == services)
        return;
    services_ = services;
    emit servicesChanged();
}

KitScheduler* JoystickModel::scheduler() const
{
    // A scheduler set directly takes precedence over the one from the services.
    if (scheduler_)
        return scheduler_;
    return services_ ? &services_->scheduler() : nullptr;
}

void JoystickModel::setX(float x)
{
    if (x_ == x)
        return;
    x_ = x;
    emit xChanged();
    emit valuesChanged();
    emit tintChanged();
    if (!writing_)
        placeFromValues();
}

void JoystickModel::setY(float y)
{
    if (y_ == y)
        return;
    y_ = y;
    emit yChanged();
    emit valuesChanged();
    emit tintChanged();
    if (!writing_)
        placeFromValues();
}

void JoystickModel::setRingSize(qreal v)
{
    if (ringSize_ == v)
        return;
    ringSize_ = v;
    emit geometryChanged();
    placeFromValues();
}

void JoystickModel::setThumbSize(qreal v)
{
    if (thumbSize_ == v)
        return;
    thumbSize_ = v;
    emit geometryChanged();
    placeFromValues();
}

void JoystickModel::setDragRadius(qreal v)
{
    if (dragRadius_ == v)
        return;
    dragRadius_ = v;
    emit geometryChanged();
    placeFromValues();
}

void JoystickModel::setSquareClamp(bool v)
{
    if (squareClamp_ == v)
        return;
    squareClamp_ = v;
    // The thumb isn't placed again here: placeFromValues() doesn't depend on the clamp's shape,
    // which counts from the next drag or key.
    emit geometryChanged();
}

void JoystickModel::setTint(const QColor& c)
{
    if (tint_ == c)
        return;
    tint_ = c;
    emit tintChanged();
}

void JoystickModel::setYTopTint(const QColor& c)
{
    if (top_ == c)
        return;
    top_ = c;
    emit tintChanged();
}

void JoystickModel::setYBottomTint(const QColor& c)
{
    if (bottom_ == c)
        return;
    bottom_ = c;
    emit tintChanged();
}

double JoystickModel::travelRadius() const
{
    return dragRadius_ > 0 ? dragRadius_ : defaultRadius();
}

QPointF JoystickModel::thumbOffset() const
{
    // Scales drag distance to drawn distance: with a default radius of 40 and a drag radius of 80,
    // an offset of 60 is drawn at 30.
    return offset_ * (defaultRadius() / std::max(travelRadius(), 1.0));
}

bool JoystickModel::offCentre() const
{
    return std::abs(offset_.x()) > 0.5 || std::abs(offset_.y()) > 0.5;
}

bool JoystickModel::hasCrescent() const
{
    return std::hypot(offset_.x(), offset_.y()) > 1;
}

QPointF JoystickModel::crescentCut() const
{
    const double d = std::hypot(offset_.x(), offset_.y());
    if (d <= 1)
        return {};
    // The cut points away from the offset and shrinks with travel, from nearly 1.2 thumb sizes by
    // the centre to 0.4 at full travel. The early return above also keeps d from being zero in the
    // division.
    const double m = std::min(d / std::max(travelRadius(), 1.0), 1.0);
    const double k = thumbSize_ * (1.2 - 0.8 * m);
    return -offset_ / d * k;
}

bool JoystickModel::accepts(QPointF point) const
{
    // The point is measured from the ring's top left corner, so the centre is (r, r). In a ring of
    // 100, (5, 5) lies about 64 from it and is refused.
    const double r = ringSize_ / 2;
    return std::hypot(point.x() - r, point.y() - r) <= r;
}

void JoystickModel::setOffset(QPointF offset)
{
    if (offset_ == offset)
        return;
    offset_ = offset;
    emit offsetChanged();
}

void JoystickModel::writeValues(float x, float y)
{
    // Our own write: the owner's bindings hand the stored values back through setX/setY, and
    // those must not move the thumb a second time.
    writing_ = true;
    // + 0.0f turns a negative zero (the centre's −0 / R) into 0, so the read-out says +0.00.
    x += 0.0f;
    y += 0.0f;
    setX(x);
    setY(y);
    emit edited(x, y);
    writing_ = false;
}

void JoystickModel::write(QPointF offset, double radius)
{
    setOffset(offset);
    // Screen y grows downwards but the value grows upwards, hence the sign: offset (30, −40) at
    // radius 50 gives 0.6 and 0.8.
    writeValues(float(offset.x() / radius), float(-offset.y() / radius));
}

void JoystickModel::placeFromValues()
{
    if (pressed_ || timer_)
        return;
    const double r = travelRadius();
    // When both values are within 0.001 of zero the thumb goes to the exact centre, so rounding
    // remains don't leave it slightly off.
    if (std::abs(x_) > kValueEpsilon || std::abs(y_) > kValueEpsilon)
        setOffset(QPointF(r * x_, -r * y_));
    else
        setOffset({});
}

void JoystickModel::dragChanged(QPointF translation)
{
    if (!pressed_) {
        // Stopping the spring before the start offset is taken lets a press catch the thumb where
        // it is, with no later tick pulling it away.
        stopRecentring();
        pressed_ = true;
        startOffset_ = offset_;
        moved_ = false;
        emit pressedChanged();
        emit pressChange(true);
    }
    // Once set, this stays set until the next press, so a drag that returns to its start still
    // isn't a tap.
    if (std::abs(translation.x()) > kTapSlop || std::abs(translation.y()) > kTapSlop)
        moved_ = true;
    const double r = travelRadius();
    // The translation counts from the press, not from the last call, so it is added to the offset
    // at the press.
    write(clamped(startOffset_ + translation, r), r);
    emit valueChange(x_, y_);
}

QPointF JoystickModel::clamped(QPointF o, double r) const
{
    if (squareClamp_)
        return {std::clamp(o.x(), -r, r), std::clamp(o.y(), -r, r)};
    const double len = std::hypot(o.x(), o.y());
    // Shortens the vector but keeps its direction: (60, 80) at radius 50 becomes (30, 40).
    return len > r && len > 0 ? o * (r / len) : o;
}

bool JoystickModel::key(int key)
{
    // A key would compete with the drag, which computes its offset from the press.
    if (pressed_)
        return false;
    const double r = travelRadius();
    const double step = kKeyStep * r;
    QPointF o;
    switch (key) {
    case Qt::Key_Left:
        o = offset_ + QPointF(-step, 0);
        break;
    case Qt::Key_Right:
        o = offset_ + QPointF(step, 0);
        break;
    case Qt::Key_Up:
        o = offset_ + QPointF(0, -step);
        break;
    case Qt::Key_Down:
        o = offset_ + QPointF(0, step);
        break;
    // These keys leave o at zero, which sends the thumb straight to the centre without the spring.
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        break;
    default:
        return false;
    }
    stopRecentring();
    // A key press reports itself as a whole gesture, in the order a drag does: press, value, end
    // of press, release.
    emit pressChange(true);
    write(clamped(o, r), r);
    emit valueChange(x_, y_);
    emit pressChange(false);
    emit released();
    return true;
}

void JoystickModel::dragEnded()
{
    if (!pressed_)
        return;
    pressed_ = false;
    emit pressedChanged();
    emit pressChange(false);
    if (moved_) {
        emit released();
        return;
    }
    // A tap: the owner hears of the release once the thumb is back at the centre, so what it
    // stores is where the pad comes to rest, not where the tap found it.
    startRecentring();
}

void JoystickModel::startRecentring()
{
    KitScheduler* clock = scheduler();
    // With no clock to animate by, the tap centres at once and still reports its release.
    if (!clock) {
        write({}, travelRadius());
        emit released();
        return;
    }
    stopRecentring();
    // The radius is kept for the whole run, so a resize on the way doesn't change the scale
    // between offset and values.
    timer_ = Recentre{offset_, clock->now(), travelRadius(), 0};
    timer_->tick = clock->schedule(kTickSeconds, [this] { recentreTick(); });
    emit recentringChanged();
}

void JoystickModel::stopRecentring()
{
    if (!timer_)
        return;
    // Cancelled before the reset, because the tick's handle is stored in the timer.
    if (KitScheduler* clock = scheduler())
        clock->cancel(timer_->tick);
    timer_.reset();
    emit recentringChanged();
}

void JoystickModel::recentreTick()
{
    KitScheduler* clock = scheduler();
    if (!timer_ || !clock)
        return;
    const double e = clock->now() - timer_->t0;
    // Within a nanosecond of the mark counts as there: a step that small would not move the clock.
    if (e >= kRecentreSeconds - 1e-9) {
        const double radius = timer_->radius;
        // Cleared before the final write, so handlers of its signals find no recentring under way;
        // the radius is copied first because the reset destroys it.
        timer_.reset();
        write({}, radius);
        emit recentringChanged();
        emit released();
        return;
    }
    // Each position is computed from the start and the elapsed time, not from the last position,
    // so a late tick adds no drift.
    const QPointF p(springValue(timer_->start.x(), e), springValue(timer_->start.y(), e));
    write(p, timer_->radius);
    // The last tick lands on the 0.5 s mark itself, so the pad rests at the centre on time.
    const double step = std::min(kTickSeconds, kRecentreSeconds - e);
    timer_->tick = clock->schedule(step, [this] { recentreTick(); });
}

} // namespace sorv
