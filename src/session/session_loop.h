#pragma once

// The loop of one open sketch: switching it on or off (during a take: let it loop, which commits
// the take and loops what it recorded), setting its start or end at the playhead, and a loop
// dragged on the canvas or restored with the sketch. Every change is pushed to the engine and
// stored with the sketch.
//
// Threads: main thread only. It belongs to a RecordingSession, whose engine and sketch it works
// on; it reads the take's and the timeline's position, commits the take to let it loop, and lets
// go of the camera's pan.

#include <QObject>

namespace sorv {

class RecordingLook;
class RecordingSession;
class SessionCamera;
class SessionTimeline;
class TakeRecorder;

class SessionLoop : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loopActive READ loopActive NOTIFY loopChanged)
    Q_PROPERTY(double loopStart READ loopStart NOTIFY loopChanged)
    Q_PROPERTY(double loopEnd READ loopEnd NOTIFY loopChanged)

public:
    SessionLoop(RecordingSession& session, TakeRecorder& take, const SessionTimeline& timeline, SessionCamera& camera,
                const RecordingLook& look);

    bool loopActive() const { return loopActive_; }
    double loopStart() const { return loopStart_; }
    double loopEnd() const { return loopEnd_; }
    // A loop change from a marker or strip drag, or the sketch's saved loop: pushed and stored.
    void setLoop(bool active, double start, double end);
    Q_INVOKABLE void toggleLetItLoop();
    Q_INVOKABLE void setLoopIn();
    Q_INVOKABLE void setLoopOut();
    void persistLoop();
    // The playhead the loop points are set at: during a looped take the record position folded
    // into the loop, where the take is really recording.
    double loopPlayheadSeconds() const;
    // The sketch was wiped: no loop, pushed to the engine (the sketch's own is reset with it).
    void forgetLoop();

signals:
    void loopChanged();

private:
    void letItLoop();
    void pushLoop();

    RecordingSession& session_;
    TakeRecorder& take_;
    const SessionTimeline& timeline_;
    SessionCamera& camera_;
    const RecordingLook& look_;
    bool loopActive_ = false;
    double loopStart_ = 0.0;
    double loopEnd_ = 0.0;
};

} // namespace sorv
