#include "audio/engine_transport.h"

#include "audio/engine_runner.h"
#include "audio/engine_ui_timer.h"
#include "audio/render_core.h"
#include "audio/render_hand_off_reader.h"
#include "platform/threads/thread_handoff.h"
#include "store/model/sorv_tape.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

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

// The playback gain that brings a tape whose loudest sample is `peak` to the target level.
float gainForPeak(float peak)
{
    return peak > 0.001f
        ? std::min(EngineRenderCore::normalizationTarget / peak, EngineRenderCore::maxNormalizationGain)
        : 1.0f;
}

} // namespace

EngineTransport::EngineTransport(EngineRenderCore& core, EngineRunner& runner, RenderHandOffReader& handOffs,
                                 EngineUITimer& uiTimer, StartEngine startEngine, QObject* parent)
    : QObject(parent), core_(core), runner_(runner), handOffs_(handOffs), uiTimer_(uiTimer),
      startEngine_(std::move(startEngine))
{}

EngineTransport::~EngineTransport() = default;

double EngineTransport::sessionRate() const
{
    return runner_.sampleRate();
}

void EngineTransport::setPlaying(bool playing)
{
    core_.setPlaying(playing);
    if (isPlaying_ != playing) {
        isPlaying_ = playing;
        emit isPlayingChanged();
    }
    if (playing)
        uiTimer_.wake();
}

void EngineTransport::setRecording(bool recording)
{
    core_.setRecording(recording);
    if (isRecording_ != recording) {
        isRecording_ = recording;
        emit isRecordingChanged();
    }
    if (recording)
        uiTimer_.wake();
}

void EngineTransport::setCurrentTime(double seconds)
{
    if (currentTime_ == seconds)
        return;
    currentTime_ = seconds;
    emit currentTimeChanged();
}

void EngineTransport::setDuration(const SorvTape& tape)
{
    const double seconds = static_cast<double>(tape.writeEnd()) / std::max(tape.sampleRate(), 1.0);
    if (duration_ == seconds)
        return;
    duration_ = seconds;
    emit durationChanged();
}

// ---- Tapes shared with the render thread ----

void EngineTransport::retire(std::shared_ptr<SorvTape> tape)
{
    if (!tape)
        return;
    retired_.push_back({std::move(tape), core_.lastCommand()});
    uiTimer_.wake();
}

// A replaced tape is in use until the render thread has carried out the command that replaced it
// (at the top of a block, so the blocks that used it are over); with no stream running it is
// never read again: the next block's commands replace it first.
void EngineTransport::releaseRetired()
{
    const bool streamStopped = !runner_.unitExists();
    std::erase_if(retired_,
                  [&](const Retired& r) { return streamStopped || core_.commandCarriedOut(r.replacedBy); });
}

void EngineTransport::installTape(std::shared_ptr<SorvTape> tape)
{
    if (tape == tape_)
        return;
    core_.setTape(tape.get());
    retire(std::exchange(tape_, std::move(tape)));
}

void EngineTransport::installLayerTape(std::shared_ptr<SorvTape> tape)
{
    if (tape == layerTape_)
        return;
    core_.setLayerTape(tape.get());
    retire(std::exchange(layerTape_, std::move(tape)));
}

// ---- Transport ----

void EngineTransport::loadTape(std::shared_ptr<SorvTape> tape, std::optional<float> peak)
{
    stop();
    // No tape only takes the one there off: nothing to start the device for.
    if (tape) {
        requestedRate_ = static_cast<unsigned>(std::lround(tape->sampleRate()));
        if (!runner_.running())
            startEngine_(false);
        else if (tape->sampleRate() != sessionRate() && runner_.device().canChooseRate())
            runner_.rebuild(); // reopen at the tape's rate
    }
    installTape(tape);
    core_.setPlayPosition(0);
    if (!tape)
        return;
    setDuration(*tape);
    const std::uint64_t gen = ++loadGen_;
    if (!normalizePlayback_ || peak) {
        core_.setNormalizationGain(normalizePlayback_ ? gainForPeak(*peak) : 1.0f);
        QMetaObject::invokeMethod(this, &EngineTransport::tapeLoaded, Qt::QueuedConnection);
        return;
    }
    QPointer<EngineTransport> self(this);
    QThreadPool::globalInstance()->start(handedOver([self, gen, tape] {
        const float scanned = tape->peak();
        callQueued(QCoreApplication::instance(), [self, gen, scanned] {
            if (!self || gen != self->loadGen_ || !self->normalizePlayback_)
                return;
            self->core_.setNormalizationGain(gainForPeak(scanned));
            emit self->tapeLoaded();
        });
    }));
}

void EngineTransport::play(double fromSeconds)
{
    if (!tape_)
        return;
    core_.setPlayPosition(framesFor(fromSeconds, tape_->sampleRate()));
    setPlaying(true);
    setCurrentTime(fromSeconds);
    uiTimer_.start();
}

void EngineTransport::stop()
{
    setPlaying(false);
    core_.setPlayPosition(0);
    setCurrentTime(0);
}

void EngineTransport::seek(double seconds)
{
    if (!tape_)
        return;
    setCurrentTime(seconds);
    core_.requestSeek(framesFor(seconds, tape_->sampleRate()));
}

void EngineTransport::setPlayhead(double seconds)
{
    if (!tape_)
        return;
    core_.setPlayPosition(framesFor(seconds, tape_->sampleRate()));
    setCurrentTime(seconds);
}

void EngineTransport::setLoop(bool active, double startSeconds, double endSeconds)
{
    // Loop points are tape positions like every other position, so they use the tape's rate (the
    // session rate only when there is no tape yet).
    const double r = std::max(tape_ ? tape_->sampleRate() : sessionRate(), 1.0);
    const std::int64_t start = framesFor(startSeconds, r);
    const std::int64_t end = framesFor(endSeconds, r);
    const bool on = active && start < end;
    core_.setLoop(start, end, on);
    recordLoopActive_ = on;
}

void EngineTransport::refreshDuration()
{
    if (tape_)
        setDuration(*tape_);
}

EngineTransport::StartRecordingResult EngineTransport::startRecording(std::shared_ptr<SorvTape> tape,
                                                                      std::int64_t startSample, bool keepPosition,
                                                                      std::shared_ptr<SorvTape> layerTape)
{
    if (isRecording_) {
        if (tape_)
            return {tape_, std::nullopt};
        auto fresh = SorvTape::make(sessionRate(), 300.0);
        return fresh ? StartRecordingResult{*fresh, std::nullopt} : StartRecordingResult{nullptr, EngineError::noTape};
    }
    // A take can't wait for a warm-up: start here and now.
    if (!startEngine_(true))
        return {nullptr, EngineError::notRunning};
    if (!runner_.rendering()) {
        runner_.stalled(QStringLiteral("no render at REC"));
        return {nullptr, EngineError::notRunning};
    }
    std::shared_ptr<SorvTape> take = tape ? tape : tape_;
    if (!take) {
        auto fresh = SorvTape::make(sessionRate(), 300.0);
        if (!fresh)
            return {nullptr, EngineError::noTape};
        take = *fresh;
    }
    if (!runner_.running() || !runner_.rendering())
        return {nullptr, EngineError::notRunning};

    core_.beginTake();
    installTape(take);
    installLayerTape(std::move(layerTape));
    if (!keepPosition)
        core_.setPlayPosition(std::max<std::int64_t>(startSample, 0));
    handOffs_.beginTake();
    mapTapesAhead();
    setRecording(true);
    uiTimer_.start();
    return {take, std::nullopt};
}

std::vector<std::shared_ptr<SorvTape>> EngineTransport::tapesInUse() const
{
    std::vector<std::shared_ptr<SorvTape>> tapes{tape_, layerTape_};
    for (const Retired& retired : retired_)
        tapes.push_back(retired.tape);
    return tapes;
}

std::int64_t EngineTransport::stopRecording()
{
    setRecording(false);
    core_.endTake();
    return handOffs_.endTake();
}

// ---- Each UI tick ----

void EngineTransport::mapTapesAhead()
{
    // Two seconds ahead cover a GUI thread that stalls for a while; at 48 kHz that is 750 kB of
    // stereo tape, and each tick maps only what the take reached since the last one.
    constexpr double kAheadSeconds = 2.0;
    if (tape_) {
        const auto ahead = static_cast<std::int64_t>(tape_->sampleRate() * kAheadSeconds);
        tape_->mapAhead(core_.playPosition(), ahead);
    }
    if (layerTape_) {
        const auto ahead = static_cast<std::int64_t>(layerTape_->sampleRate() * kAheadSeconds);
        layerTape_->mapAhead(layerTape_->writeEnd(), ahead);
    }
}

void EngineTransport::warmTapesAhead()
{
    // A quarter second: many ticks ahead, even of a GUI thread that comes late; 24 pages of a
    // 48 kHz tape.
    constexpr double kWarmSeconds = 0.25;
    if (tape_) {
        const auto ahead = static_cast<std::int64_t>(tape_->sampleRate() * kWarmSeconds);
        const std::int64_t head = core_.playPosition();
        const std::int64_t loopEnd = core_.loopEnd();
        if (core_.loopActive() && core_.loopStart() < loopEnd && head < loopEnd) {
            const std::int64_t beforeEnd = std::min(ahead, loopEnd - head);
            tape_->touchAhead(head, beforeEnd);
            tape_->touchAhead(core_.loopStart(), ahead - beforeEnd);
        } else {
            tape_->touchAhead(head, ahead);
        }
    }
    if (layerTape_)
        layerTape_->touchAhead(layerTape_->writeEnd(),
                               static_cast<std::int64_t>(layerTape_->sampleRate() * kWarmSeconds));
}

void EngineTransport::followTapeFull()
{
    if (!tape_)
        return;
    const bool full = tape_->didClampAtCapacity();
    if (tapeFull_ == full)
        return;
    tapeFull_ = full;
    emit tapeFullChanged();
}

void EngineTransport::followPlayhead()
{
    if (!tape_ || !(isPlaying_ || isRecording_))
        return;
    const SorvTape& t = *tape_;
    const std::int64_t p = core_.playPosition();
    setCurrentTime(static_cast<double>(p) / std::max(t.sampleRate(), 1.0));
    if (!core_.loopActive() && !isRecording_ && t.writeEnd() > 0 && p >= t.writeEnd())
        stop();
}

} // namespace sorv
