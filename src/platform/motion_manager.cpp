/*
 * Follows the direction of gravity and publishes it as a smoothed tilt. Between start() and
 * stop(), each sensor reading passes through onReading(), which converts it to g, to
 * applyGravity(), which moves the averages and emits tiltChanged when the result differs.
 * m_running gates this path, so a reading that arrives after stop() is dropped. Without Qt Sensors
 * or a real backend the object stays idle.
 */
#include "platform/motion_manager.h"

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
    if (m_running || !motionAvailable())
        return;
#ifdef SORV_HAVE_QTSENSORS
    if (!m_sensor) {
        m_sensor = new QAccelerometer(this);
        m_sensor->setIdentifier(realAccelerometer());
        // Gravity mode leaves out the device's own movement, so shaking it isn't taken for tilt.
        m_sensor->setAccelerationMode(QAccelerometer::Gravity);
        connect(m_sensor, &QAccelerometer::readingChanged, this, &MotionManager::onReading);
    }
    m_sensor->setDataRate(60);
    // On failure m_running stays false, so a later start() tries again with the same sensor.
    if (!m_sensor->start())
        return;
    m_running = true;
#endif
}

void MotionManager::stop()
{
    if (!m_running)
        return;
    m_running = false;
#ifdef SORV_HAVE_QTSENSORS
    if (m_sensor)
        m_sensor->stop();
#endif
    // The averages are cleared along with the tilt, so the next start eases out from rest.
    m_sx = 0.0;
    m_sy = 0.0;
    if (m_tilt.x() != 0.0 || m_tilt.y() != 0.0) {
        m_tilt = QPointF(0, 0);
        emit tiltChanged();
    }
}

void MotionManager::onReading()
{
#ifdef SORV_HAVE_QTSENSORS
    const QAccelerometerReading* r = m_sensor ? m_sensor->reading() : nullptr;
    if (!r || !m_running)
        return;
    // The accelerometer reports the reaction to gravity; gravity itself points the other way.
    applyGravity(-r->x() / kStandardGravity, -r->y() / kStandardGravity, -r->z() / kStandardGravity);
#endif
}

void MotionManager::applyGravity(double gx, double gy, double /*gz*/)
{
    const double tx = clampUnit(gx);
    // The 1 is added so that upright, gy = -1, rests at 0; leaning back to gy = -0.5 gives 0.5.
    const double ty = clampUnit(gy + 1.0);
    m_sx += (tx - m_sx) * 0.1;
    m_sy += (ty - m_sy) * 0.1;
    const QPointF next(m_sx, m_sy);
    // No signal once the averages have settled and an update leaves them exactly as they were.
    if (next.x() == m_tilt.x() && next.y() == m_tilt.y())
        return;
    m_tilt = next;
    emit tiltChanged();
}

} // namespace sorv
