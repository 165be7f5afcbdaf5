#include "session/session_transport.h"

#include "audio/sorv_audio_engine.h"
#include "session/recording_session.h"
#include "store/model/sorv_tape.h"

#include <algorithm>

namespace sorv {

void SessionTransport::togglePlay()
{
    SorvAudioEngine* engine = session_.engine();
    if (!engine)
        return;
    if (engine->transport().isPlaying()) {
        session_.softImpact();
        engine->transport().setPlaying(false);
        return;
    }
    double t = engine->transport().currentTime();
    camera_.setCamXUser(std::nullopt);
    const double startOver = loop_.loopActive() ? loop_.loopStart() : 0.0;
    // Before the player holds the tape, loading comes first; without a tape nothing happens. A
    // player that never held it means the tape's one take was just recorded into it: the playhead
    // stands at that take's end, where nothing is left to play, so play starts over.
    if (engine->transport().duration() <= 0.0) {
        if (!session_.ensurePlayerLoaded())
            return;
        t = startOver;
    }
    const SorvRecording& sketch = session_.sketch();
    // At or past the sketch's end nothing is left to play either.
    if (sketch.lengthSamples > 0 && sketch.sampleRate > 0.0 && t * sketch.sampleRate >= double(sketch.lengthSamples))
        t = startOver;
    session_.softImpact();
    engine->transport().play(t);
}

void SessionTransport::stopTransport()
{
    SorvAudioEngine* engine = session_.engine();
    session_.softImpact();
    if (take_.isOverdubbing())
        take_.finishTake();
    if (engine)
        engine->transport().setPlaying(false); // the play position stays where it is
}

void SessionTransport::returnToZero()
{
    relocate(loop_.loopActive() ? loop_.loopStart() : 0.0);
}

void SessionTransport::relocate(double seconds)
{
    SorvAudioEngine* engine = session_.engine();
    if (!engine)
        return;
    camera_.setCamXUser(std::nullopt);
    if (take_.isOverdubbing()) {
        // The engine fades out, jumps and reports a take split, which cuts the layer so far.
        session_.softImpact();
        const double rate = session_.tape() ? session_.tape()->sampleRate() : engine->sampleRate();
        take_.queueRelocation(static_cast<std::int64_t>(std::max(seconds, 0.0) * rate));
        engine->transport().seek(seconds);
        return;
    }
    if (engine->transport().duration() <= 0.0 && !session_.ensurePlayerLoaded())
        return;
    session_.softImpact();
    engine->transport().setPlaying(false);
    engine->transport().setPlayhead(seconds);
}

void SessionTransport::relocateTake(double seconds, bool withHaptic)
{
    SorvAudioEngine* engine = session_.engine();
    if (!engine || !take_.isOverdubbing())
        return;
    const double rate = std::max(engine->sampleRate(), 1.0);
    take_.queueRelocation(static_cast<std::int64_t>(std::max(seconds, 0.0) * rate));
    engine->transport().seek(seconds);
    session_.markTraining(QStringLiteral("move-mid-take"));
    if (withHaptic)
        session_.softImpact();
}

void SessionTransport::playStopKey()
{
    // Space ends a running take; it never starts one.
    if (take_.isOverdubbing())
        stopTransport();
    else
        togglePlay();
}

bool SessionTransport::handleKey(const QString& text)
{
    if (text == QLatin1String(" "))
        playStopKey();
    else if (text.compare(QLatin1String("r"), Qt::CaseInsensitive) == 0)
        take_.toggleRecord();
    else if (text.compare(QLatin1String("w"), Qt::CaseInsensitive) == 0)
        returnToZero();
    else
        return false;
    return true;
}

} // namespace sorv
