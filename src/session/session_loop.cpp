/*
 * Keeps one loop range in seconds and mirrors it to the engine's transport and the working sketch.
 * Toggling and the two point setters compute a range and hand it to setLoop, which signals, pushes
 * and stores it. Letting a running take loop writes the fields itself, because the take must be
 * committed and the player loaded before the loop is pushed and playback starts.
 */
#include "session/session_loop.h"

#include "audio/sorv_audio_engine.h"
#include "session/recording_session.h"
#include "session/playback_gain.h"
#include "store/model/sorv_tape.h"

#include <algorithm>

namespace sorv {

SessionLoop::SessionLoop(RecordingSession& session, TakeRecorder& take, const SessionTimeline& timeline,
                         SessionCamera& camera, const RecordingLook& look)
    : QObject(&session), session_(session), take_(take), timeline_(timeline), camera_(camera), look_(look)
{}

// The playhead the loop points are set at: during a looped take the record position folded into
// the loop, where the take is really recording.
double SessionLoop::loopPlayheadSeconds() const
{
    if (!take_.isOverdubbing())
        return take_.takeEndSeconds();
    const TimelineInputs in = timeline_.inputs();
    const double position = static_cast<double>(take_.liveStartSample() + in.elapsedSamples);
    return foldIntoLoop(position, in) / std::max(in.sampleRate, 1.0);
}

void SessionLoop::toggleLetItLoop()
{
    session_.softImpact();
    if (!loopActive_)
        session_.markTraining(QStringLiteral("let-it-loop"));
    // With the loop already on, a running take goes past this branch and the toggle just switches
    // the loop off.
    if (take_.isOverdubbing() && !loopActive_) {
        letItLoop();
        return;
    }
    const double duration = session_.sketch().duration();
    if (!loopActive_ && duration <= 0.0)
        return; // nothing to loop
    const bool on = !loopActive_;
    double start = loopStart_, end = loopEnd_;
    // An earlier range is reused if it still fits the sketch, otherwise the whole sketch loops: 0
    // to 0 on an 8 s sketch becomes 0 to 8.
    if (on && !(start < end && end <= duration)) {
        start = 0.0;
        end = duration;
    }
    setLoop(on, start, end);
}

void SessionLoop::setLoopIn()
{
    session_.softImpact();
    const double start = std::max(loopPlayheadSeconds(), 0.0);
    double end = loopEnd_;
    // An end too close to the new start moves to the sketch's end, at least 0.5 s on: start 4.0,
    // end 4.05, duration 10 gives 4 to 10.
    if (end <= start + 0.1)
        end = std::max(session_.sketch().duration(), start + 0.5);
    setLoop(true, start, end);
}

void SessionLoop::setLoopOut()
{
    session_.softImpact();
    // A playhead before the start still leaves 0.1 s: start 2.0, playhead 1.5 gives 2.0 to 2.1.
    setLoop(true, loopStart_, std::max(loopPlayheadSeconds(), loopStart_ + 0.1));
}

void SessionLoop::letItLoop()
{
    SorvAudioEngine* engine = session_.engine();
    // Read before the commit, which ends the take; afterwards this would return the transport's
    // current time instead.
    const double end = take_.takeEndSeconds();
    // A take whose start is still pending commits to null, so no loop is set.
    if (!take_.commitTake() || !engine)
        return;
    loopStart_ = 0.0;
    loopEnd_ = end;
    loopActive_ = true;
    emit loopChanged();
    session_.ensurePlayerLoaded();
    engine->transport().refreshDuration();
    const std::shared_ptr<SorvTape> playing = engine->transport().tape();
    engine->setNormalizationGain(playing ? normalizationGain(playing->peak(), look_.normalizeEnabled())
                                         : 1.0f);
    pushLoop();
    persistLoop();
    camera_.setCamXUser(std::nullopt);
    engine->transport().play(0.0);
}

void SessionLoop::pushLoop()
{
    SorvAudioEngine* engine = session_.engine();
    if (engine)
        engine->transport().setLoop(loopActive_, loopStart_, loopEnd_);
}

void SessionLoop::setLoop(bool active, double start, double end)
{
    if (active != loopActive_ || start != loopStart_ || end != loopEnd_) {
        loopActive_ = active;
        loopStart_ = start;
        loopEnd_ = end;
        emit loopChanged();
    }
    // Pushed even when nothing changed here, so the engine gets the range again.
    pushLoop();
    persistLoop();
}

void SessionLoop::persistLoop()
{
    SorvRecording& sketch = session_.workingCopy();
    if (sketch.loopStart == loopStart_ && sketch.loopEnd == loopEnd_ && sketch.loopActive == loopActive_)
        return;
    sketch.loopStart = loopStart_;
    sketch.loopEnd = loopEnd_;
    sketch.loopActive = loopActive_;
    session_.saveSketch();
}

void SessionLoop::forgetLoop()
{
    // The sketch's own loop fields are not touched; the caller resets and saves them.
    if (loopActive_ || loopStart_ != 0.0 || loopEnd_ != 0.0) {
        loopActive_ = false;
        loopStart_ = loopEnd_ = 0.0;
        emit loopChanged();
    }
    pushLoop();
}

} // namespace sorv
