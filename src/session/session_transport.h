#pragma once

// The transport of one open sketch: play, pause, stop, return to zero, relocation (queued as a
// split during a take) and the screen's three keys. The player holds the sketch's tape lazily:
// playing or relocating before it does loads the tape first. It reads where the loop starts, runs
// the take's record key and its relocations, and lets go of the camera's pan.
//
// Threads: main thread only. It belongs to a RecordingSession and drives the session's engine;
// the engine's calls are synchronous.

#include <QString>

namespace sorv {

class RecordingSession;
class SessionCamera;
class SessionLoop;
class TakeRecorder;

class SessionTransport {
public:
    SessionTransport(RecordingSession& session, TakeRecorder& take, const SessionLoop& loop, SessionCamera& camera)
        : session_(session), take_(take), loop_(loop), camera_(camera)
    {}

    void togglePlay();
    void stopTransport();
    void returnToZero();
    void playStopKey();
    // Relocation to `seconds` (a tap on the canvas or the strip): queued as a split during a take.
    void relocate(double seconds);
    // Moves the running take to `seconds` from the canvas or the strip: the frame is queued as a
    // split, the engine seeks, the "move-mid-take" step is marked; `withHaptic` adds a soft impact.
    void relocateTake(double seconds, bool withHaptic);
    // The screen's keys without modifiers: space, "r", "w". True when the key was taken.
    bool handleKey(const QString& text);

private:
    RecordingSession& session_;
    TakeRecorder& take_;
    const SessionLoop& loop_;
    SessionCamera& camera_;
};

} // namespace sorv
