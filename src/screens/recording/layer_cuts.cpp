// The layers cut while a take runs (at every loop wrap and every relocation of the playhead), the
// let-it-loop task, and the loop stored with the sketch.
#include "screens/recording/recording_session.h"

#include "audio/sorv_audio_engine.h"
#include "screens/recording/take_measures.h"
#include "store/sorv_store.h"
#include "store/sorv_tape.h"

#include <algorithm>

namespace sorv {

namespace {

std::pair<std::vector<WaveformStroke>, float> strokesOf(const QList<float>& levels)
{
    return WaveformStroke::normalized(std::vector<float>(levels.begin(), levels.end()));
}

} // namespace

void RecordingSession::appendCutLayer(WaveformLayer layer, std::int64_t captureFrom, std::int64_t captureTo)
{
    local_.layerSnapshots.push_back(std::move(layer));
    saveSketch();
    const std::shared_ptr<SorvTape> layerTape = engine_ ? engine_->layerTape() : nullptr;
    if (layerTape && captureFrom < captureTo)
        refreshLayerSnapshot(layerTape, captureFrom, captureTo, local_.layerSnapshots.size() - 1);
}

void RecordingSession::cutSplitLayer(const QList<float>& levels, std::int64_t frames, std::int64_t jumpedTo)
{
    if (!engine_)
        return;
    frames = std::max<std::int64_t>(frames, 0);
    auto strokes = strokesOf(levels);
    if (!strokes.first.empty()) {
        const double rate = tape_ ? tape_->sampleRate() : engine_->sampleRate();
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
        liveStartSample_ = engine_->playPosition();
    } else {
        liveStartSample_ = pendingRelocateStarts_.front();
        pendingRelocateStarts_.pop_front();
    }
    canvas(services_.canvas.clearWaterfall);
}

void RecordingSession::cutLoopLayer(const QList<float>& levels, std::int64_t frames, std::int64_t jumpedTo)
{
    if (!engine_)
        return;
    frames = std::max<std::int64_t>(frames, 0);
    const std::int64_t loopStart = jumpedTo >= 0 ? jumpedTo : engine_->loopStartSample();
    const std::int64_t loopEnd = engine_->loopEndSample();
    auto strokes = strokesOf(levels);
    if (!strokes.first.empty()) {
        // A pass runs from where its segment began to the loop end: the whole loop after the first
        // wrap, and from the take's start for a take that began before or inside the loop.
        const std::int64_t start = liveStartSample_;
        const std::int64_t length = start < loopEnd ? loopEnd - start : std::max<std::int64_t>(frames, 1);
        const double rate = tape_ ? tape_->sampleRate() : engine_->sampleRate();
        appendCutLayer(newTakeLayer(start, std::max<std::int64_t>(length, 1), rate, std::move(strokes)),
                       liveCaptureStart_, liveCaptureStart_ + frames);
    }
    // Even a pass that recorded nothing (a take that began past the loop end) moves the segment to
    // the loop start, where the take now records.
    liveStartSample_ = loopStart;
    liveCaptureStart_ += frames;
    canvas(services_.canvas.clearWaterfall);
}

double RecordingSession::takeEndSeconds() const
{
    if (!engine_)
        return 0.0;
    if (isOverdubbing_)
        return static_cast<double>(liveStartSample_ + engine_->elapsedSamples()) / std::max(engine_->sampleRate(), 1.0);
    return engine_->currentTime();
}

void RecordingSession::letItLoopTask()
{
    const double end = takeEndSeconds();
    if (!commitTake() || !engine_)
        return;
    loopStart_ = 0.0;
    loopEnd_ = end;
    loopActive_ = true;
    emit loopChanged();
    ensurePlayerLoaded();
    engine_->refreshDuration();
    const std::shared_ptr<SorvTape> playing = engine_->tape();
    engine_->setNormalizationGain(playing ? normalizationGain(playing->peak(), look_.normalizeEnabled()) : 1.0f);
    pushLoop();
    persistLoop();
    camXUser_.reset();
    engine_->play(0.0);
}

void RecordingSession::pushLoop()
{
    if (engine_)
        engine_->setLoop(loopActive_, loopStart_, loopEnd_);
}

void RecordingSession::setLoop(bool active, double start, double end)
{
    if (active != loopActive_ || start != loopStart_ || end != loopEnd_) {
        loopActive_ = active;
        loopStart_ = start;
        loopEnd_ = end;
        emit loopChanged();
    }
    pushLoop();
    persistLoop();
}

void RecordingSession::persistLoop()
{
    if (local_.loopStart == loopStart_ && local_.loopEnd == loopEnd_ && local_.loopActive == loopActive_)
        return;
    local_.loopStart = loopStart_;
    local_.loopEnd = loopEnd_;
    local_.loopActive = loopActive_;
    saveSketch();
}

} // namespace sorv
