// Play, pause, stop, return to zero and the screen's three keys. The player holds the sketch's
// tape lazily: playing or relocating before it does loads the tape first.
#include "screens/recording/recording_session.h"

#include "audio/sorv_audio_engine.h"
#include "store/sorv_tape.h"

namespace sorv {

bool RecordingSession::ensurePlayerLoaded()
{
    if (!engine_)
        return false;
    if (engine_->duration() > 0.0)
        return true;
    if (!tape_)
        return false;
    engine_->loadTape(tape_);
    return engine_->duration() > 0.0;
}

void RecordingSession::togglePlay()
{
    if (!engine_)
        return;
    if (engine_->isPlaying()) {
        haptic();
        engine_->setIsPlaying(false);
        return;
    }
    double t = engine_->currentTime();
    camXUser_.reset();
    const double startOver = loopActive_ ? loopStart_ : 0.0;
    // Before the player holds the tape, loading comes first; without a tape nothing happens. A
    // player that never held it means the tape's one take was just recorded into it: the playhead
    // stands at that take's end, where nothing is left to play, so play starts over.
    if (engine_->duration() <= 0.0) {
        if (!ensurePlayerLoaded())
            return;
        t = startOver;
    }
    // At or past the sketch's end nothing is left to play either.
    if (local_.lengthSamples > 0 && local_.sampleRate > 0.0 && t * local_.sampleRate >= double(local_.lengthSamples))
        t = startOver;
    haptic();
    engine_->play(t);
}

void RecordingSession::stopTransport()
{
    haptic();
    if (isOverdubbing_)
        finishTake();
    if (engine_)
        engine_->setIsPlaying(false); // the play position stays where it is
}

void RecordingSession::returnToZero()
{
    relocate(loopActive_ ? loopStart_ : 0.0);
}

void RecordingSession::relocate(double seconds)
{
    if (!engine_)
        return;
    camXUser_.reset();
    if (isOverdubbing_) {
        // The engine fades out, jumps and reports a take split, which cuts the layer so far.
        haptic();
        const double rate = tape_ ? tape_->sampleRate() : engine_->sampleRate();
        pendingRelocateStarts_.push_back(static_cast<std::int64_t>(std::max(seconds, 0.0) * rate));
        engine_->seek(seconds);
        return;
    }
    if (engine_->duration() <= 0.0 && !ensurePlayerLoaded())
        return;
    haptic();
    engine_->setIsPlaying(false);
    engine_->setPlayhead(seconds);
}

void RecordingSession::relocateTake(double seconds, bool withHaptic)
{
    if (!engine_ || !isOverdubbing_)
        return;
    const double rate = std::max(engine_->sampleRate(), 1.0);
    pendingRelocateStarts_.push_back(static_cast<std::int64_t>(std::max(seconds, 0.0) * rate));
    engine_->seek(seconds);
    markTraining(QStringLiteral("move-mid-take"));
    if (withHaptic)
        haptic();
}

void RecordingSession::playStopKey()
{
    // Space ends a running take; it never starts one.
    if (isOverdubbing_)
        stopTransport();
    else
        togglePlay();
}

bool RecordingSession::handleKey(const QString& text)
{
    if (text == QLatin1String(" "))
        playStopKey();
    else if (text.compare(QLatin1String("r"), Qt::CaseInsensitive) == 0)
        toggleRecord();
    else if (text.compare(QLatin1String("w"), Qt::CaseInsensitive) == 0)
        returnToZero();
    else
        return false;
    return true;
}

} // namespace sorv
