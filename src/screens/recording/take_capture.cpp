// The life of one take: the record trigger, the serialised arm, the undo of an arm the user
// overtook, and the commit that cuts the final layer and hands the tape to the take saver.
#include "screens/recording/recording_session.h"

#include "audio/sorv_audio_engine.h"
#include "screens/recording/take_measures.h"
#include "store/sorv_store.h"
#include "store/sorv_tape.h"
#include "store/take_saver.h"

#include <algorithm>
#include <cstring>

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
                 std::function<void()> done, int polls)
{
    if (!engine || !engine->engineRunning() || engine->recordEnvelope() <= kTailEnvelope || polls >= kTailPolls) {
        done();
        return;
    }
    after(kTailPoll, [engine, after, done = std::move(done), polls]() mutable {
        waitForTail(engine, after, std::move(done), polls + 1);
    });
}

} // namespace

double RecordingSession::takeElapsedSeconds() const
{
    if (!isOverdubbing_ || !engine_)
        return 0.0;
    const double frames = static_cast<double>(liveCaptureStart_ + engine_->elapsedSamples());
    return frames / std::max(engine_->sampleRate(), 1.0);
}

void RecordingSession::setTakeFlags(bool overdubbing, const QUuid& arm)
{
    if (overdubbing == isOverdubbing_ && arm == pendingArm_)
        return;
    isOverdubbing_ = overdubbing;
    pendingArm_ = arm;
    emit takeStateChanged();
}

void RecordingSession::toggleRecord()
{
    haptic();
    if (engine_ && engine_->micPermissionDenied()) {
        setShowMicDeniedAlert(true);
        return;
    }
    if (isOverdubbing_)
        finishTake();
    else
        startTake();
}

void RecordingSession::startTake()
{
    recRefused_ = false;
    takeCut_ = false;
    if (!tape_ || !engine_) {
        liveStartSample_ = 0;
        overdubStartTime_ = 0.0;
    } else {
        liveStartSample_ = engine_->playPosition();
        overdubStartTime_ = static_cast<double>(liveStartSample_) / std::max(tape_->sampleRate(), 1.0);
    }
    canvas(services_.canvas.clearWaterfall);
    liveCaptureStart_ = 0;
    pendingRelocateStarts_.clear();
    userZoomed_ = false;
    camXUser_.reset();
    const QUuid arm = QUuid::createUuid();
    setTakeFlags(true, arm);
    enqueueArm(arm);
}

// Arms never overlap: each waits until the one before it has finished, its undo included.
void RecordingSession::enqueueArm(const QUuid& arm)
{
    armQueue_.push_back(arm);
    if (!armRunning_)
        runNextArm();
}

void RecordingSession::runNextArm()
{
    if (armQueue_.empty()) {
        armRunning_ = false;
        return;
    }
    armRunning_ = true;
    const QUuid arm = armQueue_.front();
    armQueue_.pop_front();
    // A take never starts while the previous take of this sketch is still being written.
    QPointer<RecordingSession> self(this);
    store_.takeSaver().whenSaved(local_.id, [self, arm] {
        if (self)
            self->armAfterSave(arm);
    });
}

void RecordingSession::armDone()
{
    runNextArm();
}

bool RecordingSession::isArmCurrent(const QUuid& arm)
{
    if (isOverdubbing_ && pendingArm_ == arm && engine_)
        return true;
    if (pendingArm_ == arm)
        setTakeFlags(isOverdubbing_, QUuid());
    return false;
}

void RecordingSession::armAfterSave(const QUuid& arm)
{
    if (!isArmCurrent(arm)) {
        armDone();
        return;
    }
    if (tape_)
        armOnTape(arm);
    else
        armNewTape(arm);
}

void RecordingSession::armNewTape(const QUuid& arm)
{
    SorvAudioEngine& engine = *engine_;
    // The engine makes the sketch's first tape at its own rate; the take's layer tape follows it.
    auto layer = SorvTape::make(engine.sampleRate(), kLayerTapeSeconds);
    if (!layer) {
        armStartFailed(arm, QStringLiteral("EngineError.noTape"));
        return;
    }
    const auto started = engine.startRecording(nullptr, 0, false, *layer);
    if (started.error || !started.tape) {
        armStartFailed(arm, describe(started.error.value_or(EngineError::noTape)));
        return;
    }
    if (isArmCurrent(arm)) {
        tape_ = started.tape;
        setTakeFlags(isOverdubbing_, QUuid());
        armDone();
        return;
    }
    // Overtaken while the engine started: undo, and wipe what reached the new tape once the
    // record tail has faded. The tape is not kept.
    engine.stopRecording();
    QPointer<RecordingSession> self(this);
    std::shared_ptr<SorvTape> wiped = started.tape;
    awaitRecordTail([self, wiped] {
        if (!self)
            return;
        self->services_.offload(
            [wiped] {
                std::memset(wiped->buffer(), 0, sizeof(float) * std::size_t(2 * wiped->capacity()));
                wiped->setWriteEnd(0);
            },
            [self] {
                if (!self)
                    return;
                if (self->engine_)
                    self->engine_->stop();
                self->armDone();
            });
    });
}

void RecordingSession::armOnTape(const QUuid& arm)
{
    SorvAudioEngine& engine = *engine_;
    // The take starts where the playhead is now, after the waits.
    const std::int64_t p = engine.playPosition();
    liveStartSample_ = p;
    overdubStartTime_ = static_cast<double>(p) / std::max(tape_->sampleRate(), 1.0);
    if (engine.duration() <= 0.0)
        engine.loadTape(tape_);
    else
        engine.refreshDuration();
    if (!isArmCurrent(arm)) {
        armDone();
        return;
    }
    if (engine.tape()) {
        engine.setIsPlaying(true); // playback runs under the take
        engine.startUITimer();
    }
    auto layer = SorvTape::make(tape_->sampleRate(), kLayerTapeSeconds);
    if (!layer) {
        armStartFailed(arm, QStringLiteral("EngineError.noTape"));
        return;
    }
    const auto started = engine.startRecording(tape_, p, false, *layer);
    if (started.error) {
        armStartFailed(arm, describe(*started.error));
        return;
    }
    if (isArmCurrent(arm))
        setTakeFlags(isOverdubbing_, QUuid());
    else
        engine.stopRecording();
    armDone();
}

void RecordingSession::armStartFailed(const QUuid& arm, const QString& description)
{
    log("detail.startTake.fail", description);
    if (pendingArm_ == arm)
        armFailed();
    armDone();
}

void RecordingSession::armFailed()
{
    setTakeFlags(false, QUuid());
    if (engine_)
        engine_->setIsPlaying(false);
    if (engine_ && engine_->micPermissionDenied()) {
        setShowMicDeniedAlert(true);
    } else {
        recRefused_ = true;
        emit takeStateChanged();
    }
}

void RecordingSession::awaitRecordTail(std::function<void()> done, int polls)
{
    waitForTail(engine_, services_.after, std::move(done), polls);
}

void RecordingSession::finishTake()
{
    if (!commitTake())
        return;
    if (services_.markTraining)
        services_.markTraining(QStringLiteral("first-note"));
    if (engine_ && engine_->duration() > 0.0) {
        engine_->refreshDuration();
        recomputeNormalization();
    }
}

WaveformLayer RecordingSession::newTakeLayer(std::int64_t start, std::int64_t length, double rate,
                                             std::pair<std::vector<WaveformStroke>, float> strokes) const
{
    WaveformLayer layer;
    layer.startSample = start;
    layer.lengthSamples = length;
    layer.sampleRate = rate;
    layer.strokes = std::move(strokes.first);
    layer.peak = strokes.second;
    layer.createdAt = services_.now();
    if (look_.paintModeEnabled())
        layer.explicitY = look_.paintRecordY();
    if (const std::optional<Rgba> picked = look_.pickedColor())
        layer.explicitColor = WaveformColor{picked->red, picked->green, picked->blue};
    layer.pending = true;
    return layer;
}

std::shared_ptr<SorvTape> RecordingSession::commitTake()
{
    if (!pendingArm_.isNull()) {
        // The arm finds itself overtaken at its next guard and undoes what it started.
        setTakeFlags(false, QUuid());
        if (engine_ && engine_->isRecording())
            engine_->stopRecording();
        return nullptr;
    }
    if (!tape_ || !engine_)
        return nullptr;
    const QList<float> levels = engine_->levels();
    engine_->stopRecording();
    const std::shared_ptr<SorvTape> layerTape = engine_->layerTape();
    setTakeFlags(false, QUuid());

    if (local_.lengthSamples == 0) {
        local_.sampleRate = tape_->sampleRate();
        local_.channels = 2;
    }
    local_.lengthSamples = tape_->writeEnd();

    const std::int64_t end = layerTape ? layerTape->writeEnd() : 0;
    // The last segment: what the layer tape holds past the layers already cut from this take.
    const std::int64_t segment = end - liveCaptureStart_;
    if (layerTape && end >= 1 && (segment > 0 || !levels.isEmpty())) {
        auto strokes = levels.isEmpty()
            ? segmentStrokes(*layerTape, liveCaptureStart_, end,
                             fallbackStrokeCount(std::max<std::int64_t>(segment, 0), layerTape->sampleRate()))
            : WaveformStroke::normalized(std::vector<float>(levels.begin(), levels.end()));
        local_.layerSnapshots.push_back(newTakeLayer(liveStartSample_, std::max<std::int64_t>(segment, 1),
                                                     layerTape->sampleRate(), std::move(strokes)));
        if (liveCaptureStart_ < end)
            refreshLayerSnapshot(layerTape, liveCaptureStart_, end, local_.layerSnapshots.size() - 1);
    }
    canvas(services_.canvas.clearWaterfall);
    overdubPos_.reset();
    tookThisVisit_ = true;
    emit sketchChanged();

    // The saver writes the tape only once the record tail has stopped adding input to it; an
    // engine that is gone by then adds nothing.
    QPointer<SorvAudioEngine> engine = engine_;
    auto after = services_.after;
    store_.takeSaver().save(tape_, local_, [engine, after](std::function<void()> ready) {
        waitForTail(engine, after, std::move(ready), 0);
    });
    return tape_;
}

} // namespace sorv
