#pragma once

// What a MIDI controller does on one open sketch: a mapped note or controller runs the take,
// transport, loop and vibe actions or flips the monitor, the two continuous controllers move the
// spatial pad, and a program change picks a visible vibe.
//
// Threads: main thread only; the app's MIDI controller delivers on the main thread. It belongs to
// a RecordingSession, whose parts it drives.

#include "audio/midi/sorv_midi_action.h"

namespace sorv {

class RecordingSession;
class SorvTweaks;

class SessionMIDI {
public:
    SessionMIDI(RecordingSession& session, SorvTweaks& tweaks) : session_(session), tweaks_(tweaks) {}

    void handleAction(SorvMIDIAction action);
    // `value` in [0, 1].
    void handleContinuous(SorvMIDIAction action, float value);
    void handleProgram(int program);
    // The next (1) or previous (−1) visible vibe, round the list.
    void stepVibe(int step);

private:
    RecordingSession& session_;
    SorvTweaks& tweaks_;
};

} // namespace sorv
