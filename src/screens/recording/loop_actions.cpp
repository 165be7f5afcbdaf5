// The loop commands: switch the loop on or off (during a take: let it loop), and set its start or
// end at the playhead. Every change is pushed to the engine and stored with the sketch.
#include "screens/recording/recording_session.h"

#include <algorithm>

namespace sorv {

// The playhead the loop points are set at: during a looped take the record position folded into
// the loop, where the take is really recording.
double RecordingSession::loopPlayheadSeconds() const
{
    if (!isOverdubbing_)
        return takeEndSeconds();
    const TimelineInputs in = timelineInputs();
    const double position = static_cast<double>(liveStartSample_ + in.elapsedSamples);
    return foldIntoLoop(position, in) / std::max(in.sampleRate, 1.0);
}

void RecordingSession::toggleLetItLoop()
{
    haptic();
    if (!loopActive_ && services_.markTraining)
        services_.markTraining(QStringLiteral("let-it-loop"));
    if (isOverdubbing_ && !loopActive_) {
        letItLoopTask();
        return;
    }
    const double duration = local_.duration();
    if (!loopActive_ && duration <= 0.0)
        return; // nothing to loop
    const bool on = !loopActive_;
    double start = loopStart_, end = loopEnd_;
    if (on && !(start < end && end <= duration)) {
        start = 0.0;
        end = duration;
    }
    setLoop(on, start, end);
}

void RecordingSession::setLoopIn()
{
    haptic();
    const double start = std::max(loopPlayheadSeconds(), 0.0);
    double end = loopEnd_;
    if (end <= start + 0.1)
        end = std::max(local_.duration(), start + 0.5);
    setLoop(true, start, end);
}

void RecordingSession::setLoopOut()
{
    haptic();
    setLoop(true, loopStart_, std::max(loopPlayheadSeconds(), loopStart_ + 0.1));
}

} // namespace sorv
