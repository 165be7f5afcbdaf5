/*
 * Turns controller input into calls on the session's parts, so a mapped key takes the same path as
 * the method it triggers. Actions are dispatched by a switch, continuous values are rescaled for
 * the pad, and both ways of changing the vibe index the same list of visible vibes, read afresh on
 * each call.
 */
#include "session/session_midi.h"

#include "audio/sorv_audio_engine.h"
#include "look/sorv_tweaks.h"
#include "session/recording_session.h"

#include <algorithm>

namespace sorv {

void SessionMIDI::stepVibe(int step)
{
    const std::vector<SorvVibe> list = visibleCases(tweaks_.experimentalMode());
    const auto n = static_cast<int>(list.size());
    const auto found = std::find(list.begin(), list.end(), tweaks_.vibe());
    // A hidden vibe counts as the first visible one.
    const int i = found == list.end() ? 0 : static_cast<int>(found - list.begin());
    // The second modulo keeps a negative sum in range: with 5 vibes, stepping back from index 0
    // gives (-1 + 5) % 5 = 4, and stepping on from 4 gives 0.
    const int j = ((i + step) % n + n) % n;
    session_.services().markTraining(QStringLiteral("change-vibe"));
    tweaks_.setVibe(list[std::size_t(j)]);
    session_.services().selection();
}

void SessionMIDI::handleAction(SorvMIDIAction action)
{
    session_.services().markTraining(QStringLiteral("midi-hands"));
    switch (action) {
    case SorvMIDIAction::record:
        parts_.take.toggleRecord();
        break;
    case SorvMIDIAction::play:
        parts_.transport.togglePlay();
        break;
    case SorvMIDIAction::rewind:
        parts_.transport.returnToZero();
        break;
    case SorvMIDIAction::loop:
        parts_.loop.toggleLetItLoop();
        break;
    case SorvMIDIAction::loopIn:
        parts_.loop.setLoopIn();
        break;
    case SorvMIDIAction::loopOut:
        parts_.loop.setLoopOut();
        break;
    case SorvMIDIAction::vibeNext:
        stepVibe(1);
        break;
    case SorvMIDIAction::vibePrev:
        stepVibe(-1);
        break;
    case SorvMIDIAction::monitor:
        if (SorvAudioEngine* engine = session_.engine())
            engine->setIsMonitoring(!engine->isMonitoring());
        break;
    case SorvMIDIAction::xyX:
    case SorvMIDIAction::xyY:
        break; // continuous controllers arrive through handleContinuous
    }
}

void SessionMIDI::handleContinuous(SorvMIDIAction action, float value)
{
    // Stretches [0, 1] to the pad's range around the centre: 0 gives -1, 0.5 gives 0, 1 gives 1.
    const float s = 2.0f * value - 1.0f;
    if (action == SorvMIDIAction::xyX)
        parts_.pad.setX(s);
    else if (action == SorvMIDIAction::xyY)
        parts_.pad.setY(s);
}

void SessionMIDI::handleProgram(int program)
{
    const std::vector<SorvVibe> list = visibleCases(tweaks_.experimentalMode());
    // The program number counts from 0 within the visible list, so with 5 visible vibes 5 and
    // above are ignored.
    if (program < 0 || program >= static_cast<int>(list.size()))
        return;
    const SorvVibe chosen = list[std::size_t(program)];
    // Choosing the current vibe again marks no training step.
    if (chosen == tweaks_.vibe())
        return;
    session_.services().markTraining(QStringLiteral("change-vibe"));
    tweaks_.setVibe(chosen);
}

} // namespace sorv
