#pragma once

// The spatial pad of one open sketch: the input's pan (x) and distance (y) on the engine, set by
// the pad's drag or a MIDI controller, and the joystick the pad shows while it is held. Pan and
// distance reach the stored settings when the pad is let go.
//
// Threads: main thread only. It belongs to a RecordingSession and works on its engine; with the
// engine gone it reads the centre and writes nothing.

#include <QObject>

#include <utility>

namespace sorv {

class RecordingSession;

class SessionPad : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool joystickActive READ joystickActive NOTIFY joystickChanged)

public:
    explicit SessionPad(RecordingSession& session);

    bool joystickActive() const { return joystickActive_; }
    std::pair<double, double> joystickValue() const { return joystickValue_; }
    void pressChange(bool pressed);
    void valueChange(float x, float y);
    float x() const;
    float y() const;
    void setX(float x);
    void setY(float y);

signals:
    void joystickChanged();

private:
    RecordingSession& session_;
    bool joystickActive_ = false;
    std::pair<double, double> joystickValue_{0.0, 0.0};
};

} // namespace sorv
