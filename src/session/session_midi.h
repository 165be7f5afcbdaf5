#pragma once

// What a MIDI controller does on one open sketch: a mapped note or controller runs the take,
// transport, loop and vibe actions or flips the monitor, the two continuous controllers move the
// spatial pad, and a program change picks a visible vibe.
//
// Threads: main thread only; the app's MIDI controller delivers on the main thread. It belongs to
// a RecordingSession and drives the parts it is given (the take, the transport, the loop, the
// pad) and the session's engine.

#include "audio/midi/sorv_midi_action.h"

namespace sorv {

class RecordingSession;
class SessionLoop;
class SessionPad;
class SessionTransport;
class SorvTweaks;
class TakeRecorder;

class SessionMIDI {
public:
    // The parts a controller's actions drive.
    struct Parts {
        TakeRecorder& take;
        SessionTransport& transport;
        SessionLoop& loop;
        SessionPad& pad;
    };

    SessionMIDI(RecordingSession& session, SorvTweaks& tweaks, Parts parts)
        : session_(session), tweaks_(tweaks), parts_(parts)
    {}

    void handleAction(SorvMIDIAction action);
    // `value` in [0, 1].
    void handleContinuous(SorvMIDIAction action, float value);
    void handleProgram(int program);
    // The next (1) or previous (−1) visible vibe, round the list.
    void stepVibe(int step);

private:
    RecordingSession& session_;
    SorvTweaks& tweaks_;
    Parts parts_;
};

} // namespace sorv
