#include "screens/recording/recording_session.h"

#include "audio/sorv_audio_engine.h"
#include "look/palette.h"
#include "look/sorv_tweaks.h"
#include "platform/event_log.h"
#include "screens/recording/take_measures.h"
#include "store/sorv_store.h"
#include "store/sorv_tape.h"

#include <QCoreApplication>
#include <QSettings>
#include <QThreadPool>
#include <QTimer>

namespace sorv {

RecordingSession::Services RecordingSession::Services::completed() const
{
    Services s = *this;
    const auto nothing = [](auto& member) {
        if (!member)
            member = [](auto&&...) {};
    };
    nothing(s.softImpact);
    nothing(s.selection);
    nothing(s.markTraining);
    nothing(s.applyPickedColor);
    nothing(s.canvas.clearWaterfall);
    nothing(s.canvas.resetBlockWall);
    nothing(s.canvas.resetInk);
    nothing(s.canvas.resetLeaves);
    nothing(s.canvas.armCursorArrival);
    if (!s.log)
        s.log = [](std::string_view event, std::string_view detail) { perfLog(event, detail); };
    if (!s.after)
        s.after = [](std::chrono::milliseconds delay, std::function<void()> action) {
            QTimer::singleShot(delay, QCoreApplication::instance(), std::move(action));
        };
    if (!s.offload)
        s.offload = [](std::function<void()> work, std::function<void()> done) {
            QThreadPool::globalInstance()->start([work = std::move(work), done = std::move(done)]() mutable {
                work();
                QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(done), Qt::QueuedConnection);
            });
        };
    if (!s.now)
        s.now = [] { return Date::now(); };
    return s;
}

RecordingSession::RecordingSession(SorvRecording sketch, SorvStore& store, SorvAudioEngine& engine, SorvTweaks& tweaks,
                                   Services services, QObject* parent)
    : QObject(parent), local_(std::move(sketch)), store_(store), engine_(&engine), tweaks_(tweaks),
      services_(services.completed()), look_(tweaks, services_.defaults, services_.applyPickedColor, this)
{
    engine.setNormalizePlayback(look_.normalizeEnabled());
    connect(&look_, &RecordingLook::normalizeEnabledChanged, this, [this] {
        if (engine_)
            engine_->setNormalizePlayback(look_.normalizeEnabled());
        recomputeNormalization();
    });
    connect(&look_, &RecordingLook::colorPicked, this, &RecordingSession::keepPickedColor);
}

RecordingSession::~RecordingSession()
{
    // The engine may outlive the screen for a moment; it must not call back into a session that
    // is gone.
    if (engine_) {
        engine_->onTakeSplit = nullptr;
        engine_->onLoopWrap = nullptr;
    }
}

void RecordingSession::connectTakeCuts()
{
    if (!engine_)
        return;
    QPointer<RecordingSession> self(this);
    engine_->onTakeSplit = [self](const QList<float>& levels, std::int64_t frames, std::int64_t jumpedTo) {
        if (self)
            self->cutSplitLayer(levels, frames, jumpedTo);
    };
    engine_->onLoopWrap = [self](const QList<float>& levels, std::int64_t frames, std::int64_t jumpedTo) {
        if (self)
            self->cutLoopLayer(levels, frames, jumpedTo);
    };
}

void RecordingSession::setShowMicDeniedAlert(bool shown)
{
    if (shown == showMicDeniedAlert_)
        return;
    showMicDeniedAlert_ = shown;
    emit showMicDeniedAlertChanged();
}

void RecordingSession::setRecRefused(bool refused)
{
    if (refused == recRefused_)
        return;
    recRefused_ = refused;
    emit takeStateChanged();
}

void RecordingSession::setTakeCut(bool cut)
{
    if (cut == takeCut_)
        return;
    takeCut_ = cut;
    emit takeStateChanged();
}

void RecordingSession::setConfirmClear(bool shown)
{
    if (shown == confirmClear_)
        return;
    confirmClear_ = shown;
    emit confirmClearChanged();
}

// ---- Helpers ----

void RecordingSession::saveSketch()
{
    // Metadata saves from the screen ignore errors: the next save writes the same state again.
    (void)store_.save(local_);
    emit sketchChanged();
}

void RecordingSession::markTraining(const QString& step) const
{
    if (services_.markTraining)
        services_.markTraining(step);
}

Rgba RecordingSession::displayColor() const
{
    return local_.displayColor(Palette::of(tweaks_.vibe()).waveformPalette);
}

void RecordingSession::setName(const QString& name)
{
    if (local_.name == name)
        return;
    local_.name = name;
    emit sketchChanged();
}

void RecordingSession::submitName()
{
    saveSketch();
}

void RecordingSession::haptic() const
{
    if (services_.softImpact)
        services_.softImpact();
}

void RecordingSession::log(std::string_view event, const QString& detail) const
{
    services_.log(event, detail.toStdString());
}

void RecordingSession::canvas(const std::function<void()>& hook) const
{
    if (hook)
        hook();
}

void RecordingSession::keepPickedColor(std::optional<Rgba> color)
{
    local_.pickedColor =
        color ? std::optional<WaveformColor>(WaveformColor{color->red, color->green, color->blue}) : std::nullopt;
    saveSketch();
}

// ---- Timeline ----

TimelineInputs RecordingSession::timelineInputs() const
{
    TimelineInputs in;
    in.lengthSamples = local_.lengthSamples;
    in.layers = &local_.layerSnapshots;
    in.isOverdubbing = isOverdubbing_;
    in.liveStartSample = liveStartSample_;
    if (!engine_)
        return in;
    in.isRecording = engine_->isRecording();
    in.levels = &engine_->levels();
    in.elapsedSamples = engine_->elapsedSamples();
    in.sampleRate = engine_->sampleRate();
    in.recordLoopActive = engine_->recordLoopActive();
    in.loopStartSample = engine_->loopStartSample();
    in.loopEndSample = engine_->loopEndSample();
    in.duration = engine_->duration();
    in.currentTime = engine_->currentTime();
    return in;
}

std::optional<WaveformLayer> RecordingSession::liveTakeLayer() const
{
    return sorv::liveTakeLayer(timelineInputs(), services_.now());
}

std::int64_t RecordingSession::timelineFrames() const
{
    return sorv::timelineFrames(timelineInputs());
}

std::optional<double> RecordingSession::cursorFraction() const
{
    return sorv::cursorFraction(timelineInputs());
}

std::vector<float> RecordingSession::columnPeaks(int count) const
{
    return sorv::columnPeaks(timelineInputs(), count, liveTakeLayer());
}

std::vector<InkBand> RecordingSession::inkBands() const
{
    return sorv::inkBands(timelineInputs(), InkColors{displayColor(), look_.pickedColor()}, liveTakeLayer());
}

// ---- Loudness ----

void RecordingSession::recomputeNormalization()
{
    if (!engine_)
        return;
    std::shared_ptr<SorvTape> tape = engine_->tape();
    const bool enabled = look_.normalizeEnabled();
    if (!enabled || !tape) {
        engine_->setNormalizationGain(1.0f);
        return;
    }
    auto peak = std::make_shared<float>(0.0f);
    QPointer<SorvAudioEngine> engine = engine_;
    services_.offload([tape, peak] { *peak = tape->peak(); },
                      [engine, peak, enabled] {
                          if (engine)
                              engine->setNormalizationGain(normalizationGain(*peak, enabled));
                      });
}

// ---- Pad ----

void RecordingSession::padPressChange(bool pressed)
{
    if (pressed)
        joystickValue_ = {0.0, 0.0};
    const bool released = joystickActive_ && !pressed;
    joystickActive_ = pressed;
    emit joystickChanged();
    // Pan and distance reach the stored settings only when the pad is let go.
    if (released && engine_)
        engine_->saveSettings();
}

void RecordingSession::padValueChange(float x, float y)
{
    joystickValue_ = {double(x), double(y)};
    emit joystickChanged();
}

float RecordingSession::padX() const
{
    return engine_ ? engine_->processor().pan() : 0.0f;
}

float RecordingSession::padY() const
{
    return engine_ ? engine_->processor().distance() : 0.0f;
}

void RecordingSession::setPadX(float x)
{
    if (engine_)
        engine_->processor().setPan(x);
}

void RecordingSession::setPadY(float y)
{
    if (engine_)
        engine_->processor().setDistance(y);
}

} // namespace sorv
