#include "session/take_recorder.h"

#include "audio/sorv_audio_engine.h"
#include "session/recording_session.h"
#include "session/take_strokes.h"
#include "store/model/sorv_tape.h"
#include "store/sketches/sorv_store.h"
#include "store/sketches/take_saver.h"

#include <QPointer>

#include <algorithm>

namespace sorv {

namespace {

constexpr double kLayerTapeSeconds = 300.0;
constexpr float kTailEnvelope = 0.0005f;
constexpr int kTailPolls = 50;
constexpr std::chrono::milliseconds kTailPoll{10};

QString describe(EngineError error)
{
    switch (error) {
    case EngineError::notRunning:
        return QStringLiteral("EngineError.notRunning");
    case EngineError::noTape:
        return QStringLiteral("EngineError.noTape");
    }
    return QStringLiteral("EngineError");
}

// Polls until the record envelope of a stopped take has faded, 10 ms at a time, at most 50 times;
// at once when the engine is not running or is gone.
void waitForTail(QPointer<SorvAudioEngine> engine,
                 const std::function<void(std::chrono::milliseconds, std::function<void()>)>& after,
                 std::function<void()> done, int polls = 0)
{
    if (!engine || !engine->engineRunning() || engine->recordEnvelope() <= kTailEnvelope || polls >= kTailPolls) {
        done();
        return;
    }
    after(kTailPoll, [engine, after, done = std::move(done), polls]() mutable {
        waitForTail(engine, after, std::move(done), polls + 1);
    });
}

std::pair<std::vector<WaveformStroke>, float> strokesOf(const QList<float>& levels)
{
    return WaveformStroke::normalized(std::vector<float>(levels.begin(), levels.end()));
}

} // namespace

TakeRecorder::TakeRecorder(RecordingSession& session, LayerSonograms& spectra, SessionCamera& camera,
                           const RecordingLook& look)
    : QObject(&session), session_(session), spectra_(spectra), camera_(camera), look_(look)
{}

TakeRecorder::~TakeRecorder()
{
    // The engine may outlive the screen for a moment; it must not call back into a recorder that
    // is gone.
    if (SorvAudioEngine* e = engine()) {
        e->setOnTakeSplit(nullptr);
        e->setOnLoopWrap(nullptr);
    }
}

SorvAudioEngine* TakeRecorder::engine() const
{
    return session_.engine();
}

const std::shared_ptr<SorvTape>& TakeRecorder::tape() const
{
    return session_.tape();
}

SorvRecording& TakeRecorder::sketch() const
{
    return session_.workingCopy();
}

void TakeRecorder::connectTakeCuts()
{
    if (!engine())
        return;
    QPointer<TakeRecorder> self(this);
    engine()->setOnTakeSplit([self](const QList<float>& levels, std::int64_t frames, std::int64_t jumpedTo) {
        if (self)
            self->cutSplitLayer(levels, frames, jumpedTo);
    });
    engine()->setOnLoopWrap([self](const QList<float>& levels, std::int64_t frames, std::int64_t jumpedTo) {
        if (self)
            self->cutLoopLayer(levels, frames, jumpedTo);
    });
}

void TakeRecorder::setShowMicDeniedAlert(bool shown)
{
    if (shown == showMicDeniedAlert_)
        return;
    showMicDeniedAlert_ = shown;
    emit showMicDeniedAlertChanged();
}

void TakeRecorder::setRecRefused(bool refused)
{
    if (refused == recRefused_)
        return;
    recRefused_ = refused;
    emit takeStateChanged();
}

void TakeRecorder::setTakeCut(bool cut)
{
    if (cut == takeCut_)
        return;
    takeCut_ = cut;
    emit takeStateChanged();
}

void TakeRecorder::forgetTakes()
{
    tookThisVisit_ = false;
    liveStartSample_ = 0;
    liveCaptureStart_ = 0;
    pendingRelocateStarts_.clear();
}

double TakeRecorder::takeElapsedSeconds() const
{
    if (!isOverdubbing_ || !engine())
        return 0.0;
    const double frames = static_cast<double>(liveCaptureStart_ + engine()->elapsedSamples());
    return frames / std::max(engine()->sampleRate(), 1.0);
}

void TakeRecorder::setTakeFlags(bool overdubbing, const QUuid& arm)
{
    if (overdubbing == isOverdubbing_ && arm == pendingArm_)
        return;
    isOverdubbing_ = overdubbing;
    pendingArm_ = arm;
    emit takeStateChanged();
}

void TakeRecorder::toggleRecord()
{
    session_.softImpact();
    if (engine() && engine()->micPermissionDenied()) {
        setShowMicDeniedAlert(true);
        return;
    }
    if (isOverdubbing_)
        finishTake();
    else
        startTake();
}

void TakeRecorder::startTake()
{
    // A take the library can't keep is never recorded; a library found so is checked again
    // first, since it may have been put right since.
    const FileStatus& writable =
        session_.store().writable() ? session_.store().writable() : session_.store().recheckWritable(sketch().id);
    if (!writable) {
        session_.services().log("detail.startTake.fail", writable.error().describe());
        recRefused_ = true;
        emit takeStateChanged();
        return;
    }
    // A take recorded before the sketch's tape is in would be saved over the tape still being
    // read, or over the one that couldn't be: the screen shows which, and nothing starts.
    if (const TapeArrival& arrival = session_.arrival(); !arrival.in()) {
        session_.services().log("detail.startTake.fail",
                                arrival.arriving() ? "the tape is still loading" : "the tape couldn't be read");
        return;
    }
    recRefused_ = false;
    takeCut_ = false;
    liveStartSample_ = tape() && engine() ? engine()->playPosition() : 0;
    session_.services().canvas.clearWaterfall();
    liveCaptureStart_ = 0;
    pendingRelocateStarts_.clear();
    camera_.setUserZoomed(false);
    camera_.setCamXUser(std::nullopt);
    const QUuid arm = QUuid::createUuid();
    setTakeFlags(true, arm);
    enqueueArm(arm);
}

// Arms never overlap: each waits until the one before it has finished, its undo included.
void TakeRecorder::enqueueArm(const QUuid& arm)
{
    armQueue_.push_back(arm);
    if (!armRunning_)
        runNextArm();
}

void TakeRecorder::runNextArm()
{
    if (armQueue_.empty()) {
        armRunning_ = false;
        return;
    }
    armRunning_ = true;
    const QUuid arm = armQueue_.front();
    armQueue_.pop_front();
    // A take never starts while the previous take of this sketch is still being written.
    QPointer<TakeRecorder> self(this);
    session_.store().takeSaver().whenSaved(sketch().id, [self, arm] {
        if (self)
            self->armAfterSave(arm);
    });
}

bool TakeRecorder::isArmCurrent(const QUuid& arm)
{
    if (isOverdubbing_ && pendingArm_ == arm && engine())
        return true;
    if (pendingArm_ == arm)
        setTakeFlags(isOverdubbing_, QUuid());
    return false;
}

void TakeRecorder::armAfterSave(const QUuid& arm)
{
    if (!isArmCurrent(arm)) {
        runNextArm();
        return;
    }
    // The take is marked lost on disk before its first sample, so a kill before its save is
    // reported at the next launch.
    session_.store().takeSaver().markTake(sketch().id, sketch().durationText());
    if (tape())
        armOnTape(arm);
    else
        armNewTape(arm);
}

void TakeRecorder::unmarkTake()
{
    session_.store().takeSaver().unmarkTake(sketch().id);
}

void TakeRecorder::armNewTape(const QUuid& arm)
{
    SorvAudioEngine& audio = *engine();
    // The engine makes the sketch's first tape at its own rate; the take's layer tape follows it.
    auto layer = SorvTape::make(audio.sampleRate(), kLayerTapeSeconds);
    if (!layer) {
        armStartFailed(arm, QStringLiteral("EngineError.noTape"));
        return;
    }
    const auto started = audio.transport().startRecording(nullptr, 0, false, *layer);
    if (started.error || !started.tape) {
        armStartFailed(arm, describe(started.error.value_or(EngineError::noTape)));
        return;
    }
    if (isArmCurrent(arm)) {
        session_.setTape(started.tape);
        setTakeFlags(isOverdubbing_, QUuid());
        runNextArm();
        return;
    }
    // Overtaken while the engine started: undo. The tape is not kept: once the record tail has
    // faded it is taken off the engine (whose render thread lets go of it at its next block), so
    // nothing but the render thread ever writes it and the next take starts on a tape of its own.
    audio.transport().stopRecording();
    unmarkTake();
    QPointer<TakeRecorder> self(this);
    waitForTail(engine(), session_.services().after, [self] {
        if (!self)
            return;
        if (SorvAudioEngine* audio = self->engine())
            audio->transport().loadTape(nullptr);
        self->runNextArm();
    });
}

void TakeRecorder::armOnTape(const QUuid& arm)
{
    SorvAudioEngine& audio = *engine();
    // The take starts where the playhead is now, after the waits.
    const std::int64_t p = audio.playPosition();
    liveStartSample_ = p;
    if (audio.transport().duration() <= 0.0)
        audio.transport().loadTape(tape());
    else
        audio.transport().refreshDuration();
    if (!isArmCurrent(arm)) {
        unmarkTake();
        runNextArm();
        return;
    }
    if (audio.transport().tape()) {
        audio.transport().setPlaying(true); // playback runs under the take
        audio.startUITimer();
    }
    auto layer = SorvTape::make(tape()->sampleRate(), kLayerTapeSeconds);
    if (!layer) {
        armStartFailed(arm, QStringLiteral("EngineError.noTape"));
        return;
    }
    const auto started = audio.transport().startRecording(tape(), p, false, *layer);
    if (started.error) {
        armStartFailed(arm, describe(*started.error));
        return;
    }
    if (isArmCurrent(arm)) {
        setTakeFlags(isOverdubbing_, QUuid());
    } else {
        audio.transport().stopRecording();
        unmarkTake();
    }
    runNextArm();
}

void TakeRecorder::armStartFailed(const QUuid& arm, const QString& description)
{
    session_.services().log("detail.startTake.fail", description.toStdString());
    unmarkTake();
    if (pendingArm_ == arm)
        armFailed();
    runNextArm();
}

void TakeRecorder::armFailed()
{
    setTakeFlags(false, QUuid());
    if (engine())
        engine()->transport().setPlaying(false);
    if (engine() && engine()->micPermissionDenied()) {
        setShowMicDeniedAlert(true);
    } else {
        recRefused_ = true;
        emit takeStateChanged();
    }
}

void TakeRecorder::finishTake()
{
    if (!commitTake())
        return;
    session_.markTraining(QStringLiteral("first-note"));
    if (engine() && engine()->transport().duration() > 0.0) {
        engine()->transport().refreshDuration();
        session_.recomputeNormalization();
    }
}

WaveformLayer TakeRecorder::newTakeLayer(std::int64_t start, std::int64_t length, double rate,
                                         std::pair<std::vector<WaveformStroke>, float> strokes) const
{
    WaveformLayer layer;
    layer.startSample = start;
    layer.lengthSamples = length;
    layer.sampleRate = rate;
    layer.strokes = std::move(strokes.first);
    layer.peak = strokes.second;
    layer.createdAt = session_.services().now();
    if (look_.paintModeEnabled())
        layer.explicitY = look_.paintRecordY();
    if (const std::optional<Rgba> picked = look_.pickedColor())
        layer.explicitColor = WaveformColor{picked->red, picked->green, picked->blue};
    layer.pending = true;
    return layer;
}

std::shared_ptr<SorvTape> TakeRecorder::commitTake()
{
    if (!pendingArm_.isNull()) {
        // The arm finds itself overtaken at its next guard and undoes what it started.
        setTakeFlags(false, QUuid());
        if (engine() && engine()->transport().isRecording())
            engine()->transport().stopRecording();
        return nullptr;
    }
    if (!tape() || !engine())
        return nullptr;
    const QList<float> levels = engine()->levels();
    engine()->transport().stopRecording();
    const std::shared_ptr<SorvTape> layerTape = engine()->transport().layerTape();
    setTakeFlags(false, QUuid());

    if (sketch().lengthSamples == 0) {
        sketch().sampleRate = tape()->sampleRate();
        sketch().channels = 2;
    }
    sketch().lengthSamples = tape()->writeEnd();

    const std::int64_t end = layerTape ? layerTape->writeEnd() : 0;
    // The last segment: what the layer tape holds past the layers already cut from this take.
    const std::int64_t segment = end - liveCaptureStart_;
    if (layerTape && end >= 1 && (segment > 0 || !levels.isEmpty())) {
        auto strokes = levels.isEmpty()
            ? segmentStrokes(*layerTape, liveCaptureStart_, end,
                             fallbackStrokeCount(std::max<std::int64_t>(segment, 0), layerTape->sampleRate()))
            : WaveformStroke::normalized(std::vector<float>(levels.begin(), levels.end()));
        sketch().layerSnapshots.push_back(newTakeLayer(liveStartSample_, std::max<std::int64_t>(segment, 1),
                                                       layerTape->sampleRate(), std::move(strokes)));
        if (liveCaptureStart_ < end)
            spectra_.analyzeCut(layerTape, liveCaptureStart_, end, sketch().layerSnapshots.size() - 1);
    }
    session_.services().canvas.clearWaterfall();
    camera_.setOverdubPos(std::nullopt);
    tookThisVisit_ = true;
    emit session_.sketchChanged();

    // The saver writes the tape only once the record tail has stopped adding input to it; an
    // engine that is gone by then adds nothing.
    QPointer<SorvAudioEngine> audio = engine();
    QPointer<TakeRecorder> self(this);
    auto after = session_.services().after;
    const std::shared_ptr<SorvTape> taken = tape();
    const QUuid id = sketch().id;
    session_.store().takeSaver().save(taken, sketch(), [audio, after, self, taken, id](std::function<void()> ready) {
        waitForTail(audio, after, [self, taken, id, ready = std::move(ready)] {
            if (self)
                self->adoptTail(taken, id);
            ready();
        });
    });
    return tape();
}

void TakeRecorder::adoptTail(const std::shared_ptr<SorvTape>& taken, const QUuid& sketchId)
{
    if (tape() != taken || sketch().id != sketchId || taken->writeEnd() <= sketch().lengthSamples)
        return;
    sketch().lengthSamples = taken->writeEnd();
    emit session_.sketchChanged();
}

// ---- The layers cut while a take runs ----

void TakeRecorder::appendCutLayer(WaveformLayer layer, std::int64_t captureFrom, std::int64_t captureTo)
{
    sketch().layerSnapshots.push_back(std::move(layer));
    session_.saveSketch();
    const std::shared_ptr<SorvTape> layerTape = engine() ? engine()->transport().layerTape() : nullptr;
    if (layerTape && captureFrom < captureTo)
        spectra_.analyzeCut(layerTape, captureFrom, captureTo, sketch().layerSnapshots.size() - 1);
}

void TakeRecorder::cutSplitLayer(const QList<float>& levels, std::int64_t frames, std::int64_t jumpedTo)
{
    if (!engine())
        return;
    frames = std::max<std::int64_t>(frames, 0);
    auto strokes = strokesOf(levels);
    if (!strokes.first.empty()) {
        const double rate = tape() ? tape()->sampleRate() : engine()->sampleRate();
        appendCutLayer(newTakeLayer(liveStartSample_, std::max<std::int64_t>(frames, 1), rate, std::move(strokes)),
                       liveCaptureStart_, liveCaptureStart_ + frames);
    }
    // The layer tape holds exactly the frames recorded, so the capture moves on by those.
    liveCaptureStart_ += frames;
    // The next segment starts where the engine jumped. Relocations queued before the one it
    // answers were overtaken by it (the engine performs only the newest seek it has not started).
    if (jumpedTo >= 0) {
        liveStartSample_ = jumpedTo;
        const auto answered = std::find(pendingRelocateStarts_.begin(), pendingRelocateStarts_.end(), jumpedTo);
        if (answered != pendingRelocateStarts_.end())
            pendingRelocateStarts_.erase(pendingRelocateStarts_.begin(), answered + 1);
    } else if (pendingRelocateStarts_.empty()) {
        liveStartSample_ = engine()->playPosition();
    } else {
        liveStartSample_ = pendingRelocateStarts_.front();
        pendingRelocateStarts_.pop_front();
    }
    session_.services().canvas.clearWaterfall();
}

void TakeRecorder::cutLoopLayer(const QList<float>& levels, std::int64_t frames, std::int64_t jumpedTo)
{
    if (!engine())
        return;
    frames = std::max<std::int64_t>(frames, 0);
    const std::int64_t loopStart = jumpedTo >= 0 ? jumpedTo : engine()->loopStartSample();
    const std::int64_t loopEnd = engine()->loopEndSample();
    auto strokes = strokesOf(levels);
    if (!strokes.first.empty()) {
        // A pass runs from where its segment began to the loop end: the whole loop after the first
        // wrap, and from the take's start for a take that began before or inside the loop.
        const std::int64_t start = liveStartSample_;
        const std::int64_t length = start < loopEnd ? loopEnd - start : std::max<std::int64_t>(frames, 1);
        const double rate = tape() ? tape()->sampleRate() : engine()->sampleRate();
        appendCutLayer(newTakeLayer(start, std::max<std::int64_t>(length, 1), rate, std::move(strokes)),
                       liveCaptureStart_, liveCaptureStart_ + frames);
    }
    // Even a pass that recorded nothing (a take that began past the loop end) moves the segment to
    // the loop start, where the take now records.
    liveStartSample_ = loopStart;
    liveCaptureStart_ += frames;
    session_.services().canvas.clearWaterfall();
}

double TakeRecorder::takeEndSeconds() const
{
    if (!engine())
        return 0.0;
    if (isOverdubbing_)
        return static_cast<double>(liveStartSample_ + engine()->elapsedSamples()) /
            std::max(engine()->sampleRate(), 1.0);
    return engine()->transport().currentTime();
}

} // namespace sorv
