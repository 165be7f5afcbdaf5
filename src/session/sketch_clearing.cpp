/*
 * Empties a sketch in a fixed order: end the take, stop the engine, swap in a fresh tape, reset
 * the takes, loop and canvas, then save and load the new tape. The confirmation is only a flag
 * with its texts; clearSketch does not check it.
 */
#include "session/sketch_clearing.h"

#include "audio/sorv_audio_engine.h"
#include "session/recording_session.h"
#include "store/model/sorv_tape.h"
#include "store/sketches/sorv_store.h"

namespace sorv {

SketchClearing::SketchClearing(RecordingSession& session, Parts parts)
    : QObject(&session), session_(session), parts_(parts)
{}

void SketchClearing::setConfirmClear(bool shown)
{
    if (shown == confirmClear_)
        return;
    confirmClear_ = shown;
    emit confirmClearChanged();
}

QString SketchClearing::clearConfirmAction()
{
    return QStringLiteral("Clear everything");
}

QString SketchClearing::clearKeepAction()
{
    return QStringLiteral("Keep it");
}

QString SketchClearing::clearConfirmMessage()
{
    return QStringLiteral("Wipes the audio AND every take's artwork. There's no undo — the takes can't be rebuilt.");
}

void SketchClearing::clearSketch()
{
    TakeRecorder& take = parts_.take;
    SorvAudioEngine* engine = session_.engine();
    SorvRecording& sketch = session_.workingCopy();
    const RecordingSession::CanvasHooks& canvas = session_.services().canvas;
    // The take ends first because its commit appends a layer and sets the length, which the resets
    // below must wipe.
    if (take.isOverdubbing())
        take.finishTake();
    if (engine)
        engine->transport().stop();
    // A sketch that never recorded has no rate of its own yet: the new tape takes the engine's.
    const double rate = sketch.sampleRate > 0.0 && sketch.lengthSamples > 0
        ? sketch.sampleRate
        : (engine ? engine->sampleRate() : sketch.sampleRate);
    // A tape still arriving from the cleared file, or one that couldn't be read, is let go.
    session_.arrival().abandon();
    auto fresh = SorvTape::make(rate, 300.0);
    // Replacing the tape also keeps a just-ended take's tail out: adoptTail compares tapes and
    // returns when they differ, so it can't restore a length. If no tape could be made, the
    // session holds none and the load below is skipped.
    session_.setTape(fresh ? *fresh : nullptr);
    session_.store().clearTape(sketch);
    take.forgetTakes();
    parts_.spectra.forget();
    sketch.layerSnapshots.clear();
    sketch.waveformSnapshots.clear();
    sketch.waveform.clear();
    sketch.lengthSamples = 0;
    sketch.loopStart = 0.0;
    sketch.loopEnd = 0.0;
    sketch.loopActive = false;
    // Needed besides the three fields above, since forgetLoop resets only its own copy and the
    // engine's.
    parts_.loop.forgetLoop();
    canvas.clearWaterfall();
    canvas.resetBlockWall();
    canvas.resetInk();
    canvas.resetLeaves();
    parts_.camera.setOverdubPos(std::nullopt);
    // Saved after all the sketch's fields are reset, so no half-cleared state is stored here.
    session_.saveSketch();
    if (engine && session_.tape())
        engine->transport().loadTape(session_.tape());
    session_.softImpact();
    canvas.armCursorArrival();
    session_.services().log("canvas.clear", "id=" + sketch.id.toString(QUuid::WithoutBraces).left(8).toStdString());
}

} // namespace sorv
