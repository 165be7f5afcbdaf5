// Wiping a sketch: its audio and every take's artwork go, and it stays open, empty, on a fresh
// tape. No undo; runs only from the confirmation.
#include "screens/recording/recording_session.h"

#include "audio/sorv_audio_engine.h"
#include "store/sorv_store.h"
#include "store/sorv_tape.h"

namespace sorv {

QString RecordingSession::clearConfirmAction()
{
    return QStringLiteral("Clear everything");
}

QString RecordingSession::clearKeepAction()
{
    return QStringLiteral("Keep it");
}

QString RecordingSession::clearConfirmMessage()
{
    return QStringLiteral("Wipes the audio AND every take's artwork. There's no undo — the takes can't be rebuilt.");
}

void RecordingSession::clearSketch()
{
    if (isOverdubbing_)
        finishTake();
    tookThisVisit_ = false;
    if (engine_)
        engine_->stop();
    // A sketch that never recorded has no rate of its own yet: the new tape takes the engine's.
    const double rate = local_.sampleRate > 0.0 && local_.lengthSamples > 0
        ? local_.sampleRate
        : (engine_ ? engine_->sampleRate() : local_.sampleRate);
    auto fresh = SorvTape::make(rate, 300.0);
    tape_ = fresh ? *fresh : nullptr;
    store_.clearTape(local_);
    ++clearGeneration_;
    local_.layerSnapshots.clear();
    local_.waveformSnapshots.clear();
    local_.waveform.clear();
    local_.lengthSamples = 0;
    local_.loopStart = 0.0;
    local_.loopEnd = 0.0;
    local_.loopActive = false;
    if (loopActive_ || loopStart_ != 0.0 || loopEnd_ != 0.0) {
        loopActive_ = false;
        loopStart_ = loopEnd_ = 0.0;
        emit loopChanged();
    }
    pushLoop();
    canvas(services_.canvas.clearWaterfall);
    canvas(services_.canvas.resetBlockWall);
    canvas(services_.canvas.resetInk);
    canvas(services_.canvas.resetLeaves);
    liveStartSample_ = 0;
    liveCaptureStart_ = 0;
    pendingRelocateStarts_.clear();
    overdubPos_.reset();
    saveSketch();
    if (engine_ && tape_)
        engine_->loadTape(tape_);
    haptic();
    canvas(services_.canvas.armCursorArrival);
    log("canvas.clear", QStringLiteral("id=") + local_.id.toString(QUuid::WithoutBraces).left(8));
}

} // namespace sorv
