/*
 * Turns accelerometer readings into a smoothed tilt and signals its changes. start() picks the
 * first real backend and begins the readings, onReading() flips their sign and scales them to g,
 * and applyGravity() clamps and averages them into tilt_. stop() ends the readings and returns the
 * tilt to (0, 0). Built without Qt Sensors, no backend is found and start() does nothing.
 */
#include "platform/motion/motion_manager.h"

#include <algorithm>
#include <cmath>

#ifdef SORV_HAVE_QTSENSORS
#include <QAccelerometer>
#include <QAccelerometerReading>
#include <QSensor>
#endif

namespace sorv {

namespace {

constexpr double kStandardGravity = 9.80665;

double clampUnit(double v)
{
    // std::clamp would pass NaN through, and a single one would stay in the running averages.
    if (std::isnan(v))
        return 1.0;
    return std::clamp(v, -1.0, 1.0);
}

} // namespace

MotionManager::MotionManager(QObject* parent) : QObject(parent)
{}

MotionManager::~MotionManager()
{
    stop();
}

namespace {

// A real accelerometer backend. Qt's "dummy" backend reports a desk-still device and stands
// in on machines without sensors; it counts as none.
QByteArray realAccelerometer()
{
#ifdef SORV_HAVE_QTSENSORS
    for (const QByteArray& id : QSensor::sensorsForType(QAccelerometer::sensorType)) {
        if (!id.startsWith("dummy."))
            return id;
    }
#endif
    return {};
}

} // namespace

bool MotionManager::motionAvailable()
{
    return !realAccelerometer().isEmpty();
}

void MotionManager::start()
{
    if (running_ || !motionAvailable())
        return;
#ifdef SORV_HAVE_QTSENSORS
    // Made once and kept for later starts, so readingChanged is connected a single time.
    if (!sensor_) {
        sensor_ = new QAccelerometer(this);
        sensor_->setIdentifier(realAccelerometer());
        sensor_->setAccelerationMode(QAccelerometer::Gravity);
        connect(sensor_, &QAccelerometer::readingChanged, this, &MotionManager::onReading);
    }
    sensor_->setDataRate(60);
    if (!sensor_->start())
        return;
    running_ = true;
#endif
}

void MotionManager::stop()
{
    if (!running_)
        return;
    running_ = false;
#ifdef SORV_HAVE_QTSENSORS
    if (sensor_)
        sensor_->stop();
#endif
    sx_ = 0.0;
    sy_ = 0.0;
    if (tilt_.x() != 0.0 || tilt_.y() != 0.0) {
        tilt_ = QPointF(0, 0);
        emit tiltChanged();
    }
}

void MotionManager::onReading()
{
#ifdef SORV_HAVE_QTSENSORS
    const QAccelerometerReading* r = sensor_ ? sensor_->reading() : nullptr;
    if (!r || !running_)
        return;
    // The accelerometer reports the reaction to gravity; gravity itself points the other way.
    applyGravity(-r->x() / kStandardGravity, -r->y() / kStandardGravity, -r->z() / kStandardGravity);
#endif
}

void MotionManager::applyGravity(double gx, double gy, double /*gz*/)
{
    const double tx = clampUnit(gx);
    // Upright is gy = -1 and gives 0; flat is gy = 0 and gives 1; upside down gives 2, clamped to
    // 1.
    const double ty = clampUnit(gy + 1.0);
    // Each update closes a tenth of the gap: towards a steady 1 the value goes 0.1, 0.19, 0.271.
    sx_ += (tx - sx_) * 0.1;
    sy_ += (ty - sy_) * 0.1;
    const QPointF next(sx_, sy_);
    if (next.x() == tilt_.x() && next.y() == tilt_.y())
        return;
    tilt_ = next;
    emit tiltChanged();
}

} // namespace sorv
