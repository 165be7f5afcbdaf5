// The vibe step, the MIDI handlers and the vertical pan clamp.
#include "screens/recording/recording_session.h"

#include "audio/sorv_audio_engine.h"
#include "look/sorv_tweaks.h"

#include <algorithm>

namespace sorv {

// Steps through the list for the current experimental mode and wraps at both ends. When the
// current vibe is hidden, stepping starts from index 0, so a step of 1 lands on the second visible
// vibe and a step of -1 on the last.
void RecordingSession::stepVibe(int step)
{
    const std::vector<SorvVibe> list = visibleCases(tweaks_.experimentalMode());
    const auto n = static_cast<int>(list.size());
    const auto found = std::find(list.begin(), list.end(), tweaks_.vibe());
    // A hidden vibe counts as the first visible one.
    const int i = found == list.end() ? 0 : static_cast<int>(found - list.begin());
    // In C++ the remainder of a negative number is negative, so n is added before the second %.
    // With n = 5, i = 0 and step = -1, the value goes from -1 to 4, the last entry.
    const int j = ((i + step) % n + n) % n;
    if (services_.markTraining)
        services_.markTraining(QStringLiteral("change-vibe"));
    tweaks_.setVibe(list[std::size_t(j)]);
    if (services_.selection)
        services_.selection();
}

void RecordingSession::handleMIDIAction(SorvMIDIAction action)
{
    // Marked before the switch, so the two pad axes count too, although they do nothing below.
    if (services_.markTraining)
        services_.markTraining(QStringLiteral("midi-hands"));
    switch (action) {
    case SorvMIDIAction::record:
        toggleRecord();
        break;
    case SorvMIDIAction::play:
        togglePlay();
        break;
    case SorvMIDIAction::rewind:
        returnToZero();
        break;
    case SorvMIDIAction::loop:
        toggleLetItLoop();
        break;
    case SorvMIDIAction::loopIn:
        setLoopIn();
        break;
    case SorvMIDIAction::loopOut:
        setLoopOut();
        break;
    case SorvMIDIAction::vibeNext:
        stepVibe(1);
        break;
    case SorvMIDIAction::vibePrev:
        stepVibe(-1);
        break;
    case SorvMIDIAction::monitor:
        // The new state is computed once and written to both flags, so they agree afterwards even
        // if they differed before.
        if (engine_) {
            const bool on = !engine_->monitorOn();
            engine_->setMonitorOn(on);
            engine_->setIsMonitoring(on);
        }
        break;
    case SorvMIDIAction::xyX:
    case SorvMIDIAction::xyY:
        break; // continuous controllers arrive through handleMIDIContinuous
    }
}

void RecordingSession::handleMIDIContinuous(SorvMIDIAction action, float value)
{
    // Maps 0 to -1, 0.5 to 0 and 1 to 1. Nothing is clamped here.
    const float s = 2.0f * value - 1.0f;
    if (action == SorvMIDIAction::xyX)
        setPadX(s);
    else if (action == SorvMIDIAction::xyY)
        setPadY(s);
}

// The program number is a position in the currently visible list, so the same number can mean
// another vibe once experimental mode changes.
void RecordingSession::handleMIDIProgram(int program)
{
    const std::vector<SorvVibe> list = visibleCases(tweaks_.experimentalMode());
    if (program < 0 || program >= static_cast<int>(list.size()))
        return;
    const SorvVibe chosen = list[std::size_t(program)];
    // A repeated program change neither marks training nor writes the vibe again.
    if (chosen == tweaks_.vibe())
        return;
    if (services_.markTraining)
        services_.markTraining(QStringLiteral("change-vibe"));
    tweaks_.setVibe(chosen);
}

} // namespace sorv
