// The transport of SorvAudioEngine: tape loading with its loudness normalisation, play, stop, seek,
// loop, and starting and stopping takes. Each operation writes what the render pass reads at its
// next block; none touches samples.
#include "audio/sorv_audio_engine.h"

#include "platform/thread_handoff.h"
#include "store/sorv_tape.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <limits>

namespace sorv {

namespace {

// Seconds to frames at `rate`: truncated toward zero and limited at 0. Non-finite or absurd
// values give 0 or the largest position rather than undefined conversions.
std::int64_t framesFor(double seconds, double rate)
{
    const double frames = seconds * rate;
    if (!(frames > 0.0))
        return 0;
    if (frames >= 9.0e18)
        return std::numeric_limits<std::int64_t>::max() / 4;
    return static_cast<std::int64_t>(frames);
}

} // namespace

void SorvAudioEngine::loadTape(std::shared_ptr<SorvTape> tape)
{
    stop();
    if (tape)
        requestedRate_ = static_cast<unsigned>(std::lround(tape->sampleRate()));
    if (!engineRunning())
        start();
    else if (tape && tape->sampleRate() != sampleRate() && runner_->device().canChooseRate())
        runner_->rebuild(); // reopen at the tape's rate
    installTape(tape);
    core_.setPlayPosition(0);
    if (!tape)
        return;
    assign(duration_, static_cast<double>(tape->writeEnd()) / std::max(tape->sampleRate(), 1.0),
           &SorvAudioEngine::durationChanged);
    const std::uint64_t gen = ++loadGen_;
    if (!normalizePlayback_) {
        core_.setNormalizationGain(1.0f);
        QMetaObject::invokeMethod(this, &SorvAudioEngine::tapeLoaded, Qt::QueuedConnection);
        return;
    }
    QPointer<SorvAudioEngine> self(this);
    QThreadPool::globalInstance()->start(handedOver([self, gen, tape] {
        const float peak = tape->peak();
        callQueued(QCoreApplication::instance(), [self, gen, peak] {
            if (!self || gen != self->loadGen_ || !self->normalizePlayback_)
                return;
            const float gain = peak > 0.001f
                ? std::min(EngineRenderCore::normalizationTarget / peak, EngineRenderCore::maxNormalizationGain)
                : 1.0f;
            self->core_.setNormalizationGain(gain);
            emit self->tapeLoaded();
        });
    }));
}

void SorvAudioEngine::play(double fromSeconds)
{
    if (!tape_)
        return;
    core_.setPlayPosition(framesFor(fromSeconds, tape_->sampleRate()));
    setIsPlaying(true);
    setCurrentTime(fromSeconds);
    startUITimer();
}

void SorvAudioEngine::stop()
{
    setIsPlaying(false);
    core_.setPlayPosition(0);
    setCurrentTime(0);
}

void SorvAudioEngine::seek(double seconds)
{
    if (!tape_)
        return;
    setCurrentTime(seconds);
    core_.requestSeek(framesFor(seconds, tape_->sampleRate()));
}

void SorvAudioEngine::setPlayhead(double seconds)
{
    if (!tape_)
        return;
    core_.setPlayPosition(framesFor(seconds, tape_->sampleRate()));
    setCurrentTime(seconds);
}

void SorvAudioEngine::setLoop(bool active, double startSeconds, double endSeconds)
{
    // Loop points are tape positions like every other position, so they use the tape's rate (the
    // session rate only when there is no tape yet).
    const double r = std::max(tape_ ? tape_->sampleRate() : sampleRate(), 1.0);
    const std::int64_t start = framesFor(startSeconds, r);
    const std::int64_t end = framesFor(endSeconds, r);
    const bool on = active && start < end;
    core_.setLoop(start, end, on);
    recordLoopActive_ = on;
}

void SorvAudioEngine::refreshDuration()
{
    if (tape_)
        assign(duration_, static_cast<double>(tape_->writeEnd()) / std::max(tape_->sampleRate(), 1.0),
               &SorvAudioEngine::durationChanged);
}

SorvAudioEngine::StartRecordingResult SorvAudioEngine::startRecording(std::shared_ptr<SorvTape> tape,
                                                                      std::int64_t startSample, bool keepPosition,
                                                                      std::shared_ptr<SorvTape> layerTape)
{
    if (isRecording_) {
        if (tape_)
            return {tape_, std::nullopt};
        auto fresh = SorvTape::make(sampleRate(), 300.0);
        return fresh ? StartRecordingResult{*fresh, std::nullopt} : StartRecordingResult{nullptr, EngineError::noTape};
    }
    // A take can't wait for a warm-up: start here and now.
    if (!start(Start::now))
        return {nullptr, EngineError::notRunning};
    const auto rendering = [this] { return runner_->rendering(); };
    if (!rendering()) {
        runner_->stalled(QStringLiteral("no render at REC"));
        return {nullptr, EngineError::notRunning};
    }
    std::shared_ptr<SorvTape> take = tape ? tape : tape_;
    if (!take) {
        auto fresh = SorvTape::make(sampleRate(), 300.0);
        if (!fresh)
            return {nullptr, EngineError::noTape};
        take = *fresh;
    }
    if (!engineRunning() || !rendering())
        return {nullptr, EngineError::notRunning};

    core_.beginTake();
    installTape(take);
    installLayerTape(std::move(layerTape));
    if (!keepPosition)
        core_.setPlayPosition(std::max<std::int64_t>(startSample, 0));
    assign(elapsedSamples_, qint64{0}, &SorvAudioEngine::elapsedSamplesChanged);
    takeHasSamples_ = false;
    if (!levels_.isEmpty()) {
        levels_.clear();
        emit levelsChanged();
    }
    mapTapesAhead();
    setIsRecordingFlag(true);
    startUITimer();
    return {take, std::nullopt};
}

std::int64_t SorvAudioEngine::stopRecording()
{
    setIsRecordingFlag(false);
    core_.endTake();
    const std::int64_t result = std::exchange(elapsedSamples_, 0);
    if (result != 0)
        emit elapsedSamplesChanged();
    return result;
}

} // namespace sorv
