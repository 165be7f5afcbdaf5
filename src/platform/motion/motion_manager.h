#pragma once

// The device's gravity as a smoothed two-axis tilt, read from the accelerometer while the
// meadow vibe shows. Without a sensor (most desktops) the tilt stays (0, 0). Main thread only.

#include <QObject>
#include <QPointF>

class QAccelerometer;

namespace sorv {

class MotionManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(QPointF tilt READ tilt NOTIFY tiltChanged)

public:
    explicit MotionManager(QObject* parent = nullptr);
    ~MotionManager() override;

    QPointF tilt() const { return tilt_; }
    bool running() const { return running_; }

    // True when an accelerometer is present.
    static bool motionAvailable();

    void start();
    void stop();

    // One update: gravity in units of g, the device's axes (x right, y up, z out of the
    // screen; upright in portrait it points along -y).
    void applyGravity(double gx, double gy, double gz);

signals:
    void tiltChanged();

private:
    void onReading();

    QAccelerometer* sensor_ = nullptr;
    bool running_ = false;
    double sx_ = 0.0;
    double sy_ = 0.0;
    QPointF tilt_;
};

} // namespace sorv
