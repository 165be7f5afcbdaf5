/*
 * Keeps the joystick's held state and value here, while pan and distance live in the engine's
 * processor and are read and written straight through. Moving the joystick value does not set pan
 * or distance; setX and setY do that separately.
 */
#include "session/session_pad.h"

#include "audio/sorv_audio_engine.h"
#include "session/recording_session.h"

namespace sorv {

SessionPad::SessionPad(RecordingSession& session) : QObject(&session), session_(session)
{}

void SessionPad::pressChange(bool pressed)
{
    // Each press starts from the centre; a release leaves the last value standing.
    if (pressed)
        joystickValue_ = {0.0, 0.0};
    // Taken before the flag is overwritten, so a second release in a row saves nothing.
    const bool released = joystickActive_ && !pressed;
    joystickActive_ = pressed;
    emit joystickChanged();
    // Pan and distance reach the stored settings only when the pad is let go.
    if (SorvAudioEngine* engine = session_.engine(); released && engine)
        engine->saveSettings();
}

void SessionPad::valueChange(float x, float y)
{
    joystickValue_ = {double(x), double(y)};
    emit joystickChanged();
}

float SessionPad::x() const
{
    SorvAudioEngine* engine = session_.engine();
    return engine ? engine->processor().pan() : 0.0f;
}

float SessionPad::y() const
{
    SorvAudioEngine* engine = session_.engine();
    return engine ? engine->processor().distance() : 0.0f;
}

void SessionPad::setX(float x)
{
    if (SorvAudioEngine* engine = session_.engine())
        engine->processor().setPan(x);
}

void SessionPad::setY(float y)
{
    if (SorvAudioEngine* engine = session_.engine())
        engine->processor().setDistance(y);
}

} // namespace sorv
