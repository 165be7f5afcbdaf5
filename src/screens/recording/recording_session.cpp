/*
 * Connects one open sketch with the views, the store and the engine. Edits go to the working copy
 * local_; saveSketch() stores it and emits sketchChanged. Record, play and loop commands from MIDI
 * are passed to take_, transport_ and loop_, while vibe, pad, naming and clearing are handled
 * here. Timeline queries gather a fresh TimelineInputs from the sketch, the take and the engine on
 * each call, so they follow the current state. The engine is held through a pointer that turns
 * null when it is destroyed, which is why methods test it before use.
 */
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
    // The lambda takes arguments of whatever type and number, so one no-op fits callbacks with
    // different parameters. analyzeSpectrum and defaults are not filled in, so code that uses them
    // must allow for their absence.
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
            // The application object is the timer's context, so the action runs on its thread and
            // is dropped if the application object is destroyed first.
            QTimer::singleShot(delay, QCoreApplication::instance(), std::move(action));
        };
    if (!s.offload)
        s.offload = [](std::function<void()> work, std::function<void()> done) {
            // The work ends before done is queued, so done can read its results, and the queued
            // call runs on the application's thread instead of the pool's. The lambda is mutable
            // because done is moved out of it.
            QThreadPool::globalInstance()->start([work = std::move(work), done = std::move(done)]() mutable {
                work();
                QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(done), Qt::QueuedConnection);
            });
        };
    if (!s.now)
        s.now = [] { return Date::now(); };
    return s;
}

// look_ is built from services_ after completed() has filled it in, which relies on services_
// being declared before look_ in the class.
RecordingSession::RecordingSession(SorvRecording sketch, SorvStore& store, SorvAudioEngine& engine, SorvTweaks& tweaks,
                                   Services services, QObject* parent)
    : QObject(parent), local_(std::move(sketch)), store_(store), engine_(&engine), tweaks_(tweaks),
      services_(services.completed()), look_(tweaks, services_.defaults, services_.applyPickedColor, this)
{
    // The signal connected below reports only later changes, so the starting value is pushed here.
    engine.setNormalizePlayback(look_.normalizeEnabled());
    connect(&look_, &RecordingLook::normalizeEnabledChanged, this, [this] {
        if (engine_)
            engine_->setNormalizePlayback(look_.normalizeEnabled());
        recomputeNormalization();
    });
    connect(&look_, &RecordingLook::colorPicked, this, &RecordingSession::keepPickedColor);
}

RecordingSession::~RecordingSession() = default;

SorvAudioEngine* RecordingSession::engine() const
{
    return engine_;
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

void RecordingSession::keepPickedColor(std::optional<Rgba> color)
{
    // Just red, green and blue are kept with the sketch; an empty colour removes the stored pick.
    local_.pickedColor =
        color ? std::optional<WaveformColor>(WaveformColor{color->red, color->green, color->blue}) : std::nullopt;
    saveSketch();
}

// ---- Timeline ----

TimelineInputs RecordingSession::timelineInputs() const
{
    // The layers and levels members are borrowed pointers into the sketch and the engine, so use
    // the result at once and do not keep it across a change to either. Without an engine, the
    // fields it would supply keep their defaults.
    TimelineInputs in;
    in.lengthSamples = local_.lengthSamples;
    in.layers = &local_.layerSnapshots;
    in.isOverdubbing = take_.isOverdubbing();
    in.liveStartSample = take_.liveStartSample();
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
        // A gain of 1 changes nothing in the level and also replaces a gain set for an earlier
        // tape or setting.
        engine_->setNormalizationGain(1.0f);
        return;
    }
    auto peak = std::make_shared<float>(0.0f);
    QPointer<SorvAudioEngine> engine = engine_;
    // The scan holds the tape by shared pointer, so it stays alive even if the engine moves on to
    // another one. The peak is shared too: the worker writes it and the follow-up reads it
    // afterwards. The engine is held weakly and checked again on return.
    services_.offload([tape, peak] { *peak = tape->peak(); },
                      [engine, peak, enabled] {
                          if (engine)
                              engine->setNormalizationGain(normalizationGain(*peak, enabled));
                      });
}

// ---- Clearing ----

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
    // The take and the engine are stopped before the tape and layers they work with are replaced.
    if (take_.isOverdubbing())
        take_.finishTake();
    if (engine_)
        engine_->stop();
    // A sketch that never recorded has no rate of its own yet: the new tape takes the engine's.
    const double rate = local_.sampleRate > 0.0 && local_.lengthSamples > 0
        ? local_.sampleRate
        : (engine_ ? engine_->sampleRate() : local_.sampleRate);
    // The rate was chosen while lengthSamples still held the old length. A stored rate of 44100
    // with length 0 and an engine at 48000 gives a 48000 tape; with recorded audio it stays 44100.
    // If no tape can be made, tape_ is null and the load further down is skipped.
    auto fresh = SorvTape::make(rate, 300.0);
    tape_ = fresh ? *fresh : nullptr;
    store_.clearTape(local_);
    take_.forgetTakes();
    local_.layerSnapshots.clear();
    local_.waveformSnapshots.clear();
    local_.waveform.clear();
    local_.lengthSamples = 0;
    local_.loopStart = 0.0;
    local_.loopEnd = 0.0;
    local_.loopActive = false;
    loop_.forgetLoop();
    services_.canvas.clearWaterfall();
    services_.canvas.resetBlockWall();
    services_.canvas.resetInk();
    services_.canvas.resetLeaves();
    overdubPos_.reset();
    // Comes after the resets, so what is stored is the emptied sketch. The name and the picked
    // colour are not reset here.
    saveSketch();
    if (engine_ && tape_)
        engine_->loadTape(tape_);
    softImpact();
    services_.canvas.armCursorArrival();
    services_.log("canvas.clear", "id=" + local_.id.toString(QUuid::WithoutBraces).left(8).toStdString());
}

// ---- Pad ----

void RecordingSession::padPressChange(bool pressed)
{
    if (pressed)
        joystickValue_ = {0.0, 0.0};
    // joystickActive_ still holds the previous state here, so this is true only on the change from
    // held to let go; a repeated release saves nothing.
    const bool released = joystickActive_ && !pressed;
    joystickActive_ = pressed;
    emit joystickChanged();
    // Pan and distance reach the stored settings only when the pad is let go.
    if (released && engine_)
        engine_->saveSettings();
}

void RecordingSession::padValueChange(float x, float y)
{
    // Moves only the position reported to the views; pan and distance change through setPadX() and
    // setPadY().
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

// ---- Vibe and MIDI ----

void RecordingSession::stepVibe(int step)
{
    const std::vector<SorvVibe> list = visibleCases(tweaks_.experimentalMode());
    const auto n = static_cast<int>(list.size());
    const auto found = std::find(list.begin(), list.end(), tweaks_.vibe());
    // A hidden vibe counts as the first visible one.
    const int i = found == list.end() ? 0 : static_cast<int>(found - list.begin());
    // In C++ the remainder takes the sign of the dividend, so n is added before the second one.
    // With 5 vibes, stepping -1 from index 0 gives -1, then 4; stepping 1 from index 4 gives 0.
    // The list must hold at least one vibe.
    const int j = ((i + step) % n + n) % n;
    services_.markTraining(QStringLiteral("change-vibe"));
    tweaks_.setVibe(list[std::size_t(j)]);
    services_.selection();
}

void RecordingSession::handleMIDIAction(SorvMIDIAction action)
{
    // Marked before the switch, so an action that does nothing below still counts.
    services_.markTraining(QStringLiteral("midi-hands"));
    switch (action) {
    case SorvMIDIAction::record:
        take_.toggleRecord();
        break;
    case SorvMIDIAction::play:
        transport_.togglePlay();
        break;
    case SorvMIDIAction::rewind:
        transport_.returnToZero();
        break;
    case SorvMIDIAction::loop:
        loop_.toggleLetItLoop();
        break;
    case SorvMIDIAction::loopIn:
        loop_.setLoopIn();
        break;
    case SorvMIDIAction::loopOut:
        loop_.setLoopOut();
        break;
    case SorvMIDIAction::vibeNext:
        stepVibe(1);
        break;
    case SorvMIDIAction::vibePrev:
        stepVibe(-1);
        break;
    case SorvMIDIAction::monitor:
        if (engine_) {
            // Read once and handed to both setters, so the two switches end up equal even if they
            // differed before.
            const bool on = !engine_->monitorOn();
            engine_->setMonitorOn(on);
            engine_->setIsMonitoring(on);
        }
        break;
    case SorvMIDIAction::xyX:
    case SorvMIDIAction::xyY:
        break; // continuous controllers arrive through handleMIDIContinuous
    }
}

void RecordingSession::handleMIDIContinuous(SorvMIDIAction action, float value)
{
    // Stretches 0 to 1 onto -1 to 1: 0 gives -1, 0.5 gives 0 and 1 gives 1. Nothing is clamped
    // here, so the caller keeps the range.
    const float s = 2.0f * value - 1.0f;
    if (action == SorvMIDIAction::xyX)
        setPadX(s);
    else if (action == SorvMIDIAction::xyY)
        setPadY(s);
}

void RecordingSession::handleMIDIProgram(int program)
{
    const std::vector<SorvVibe> list = visibleCases(tweaks_.experimentalMode());
    // Program numbers count from 0 in the visible list: with 5 visible vibes, 0 to 4 choose one
    // and 5 is ignored.
    if (program < 0 || program >= static_cast<int>(list.size()))
        return;
    const SorvVibe chosen = list[std::size_t(program)];
    // Choosing the current vibe again leaves no training mark. A real change makes the mark but,
    // unlike stepVibe(), no selection haptic.
    if (chosen == tweaks_.vibe())
        return;
    services_.markTraining(QStringLiteral("change-vibe"));
    tweaks_.setVibe(chosen);
}

} // namespace sorv
