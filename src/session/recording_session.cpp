/*
 * Keeps the working copy of one sketch and connects its look, its store and the audio engine. The
 * constructor fills in missing services, passes the loudness switch to the engine and then follows
 * the look's signals: a loudness change leads to a new gain, a picked colour to a save. Edits go
 * into the working copy first, and saveSketch writes it and announces the change. The engine is
 * held weakly, so the code that uses it checks for it first.
 */
#include "session/recording_session.h"

#include "audio/sorv_audio_engine.h"
#include "look/palette.h"
#include "look/sorv_tweaks.h"
#include "platform/base/event_log.h"
#include "platform/threads/thread_handoff.h"
#include "session/playback_gain.h"
#include "store/model/sorv_tape.h"
#include "store/model/tape_reader.h"
#include "store/sketches/sorv_store.h"

#include <QCoreApplication>
#include <QSettings>
#include <QThreadPool>
#include <QTimer>

namespace sorv {

RecordingSession::Services RecordingSession::Services::completed() const
{
    // Works on a copy, so the caller's services stay as they were. The spectrum analyser and the
    // settings store are left as given, and code using them has to test for null.
    Services s = *this;
    // The variadic lambda accepts whatever arguments a hook declares, so one filler fits all these
    // void callbacks.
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
            // With the application object as context, the action runs on that object's thread, not
            // on the caller's.
            QTimer::singleShot(delay, QCoreApplication::instance(), std::move(action));
        };
    if (!s.offload)
        s.offload = [](std::function<void()> work, std::function<void()> done) {
            QThreadPool::globalInstance()->start(handedOver([work = std::move(work), done = std::move(done)]() mutable {
                work();
                // Queued only after the work returns, so `done` can read what the work wrote.
                callQueued(QCoreApplication::instance(), std::move(done));
            }));
        };
    if (!s.now)
        s.now = [] { return Date::now(); };
    if (!s.readTapePiece)
        s.readTapePiece = [](TapeReader& reader, float* into, std::int64_t maxFrames) {
            return reader.readNext(into, maxFrames);
        };
    return s;
}

// services_ is declared before look_ and so is initialised first; look_ takes its settings and
// colour hook from the completed services. Swapping the two declarations would break this.
RecordingSession::RecordingSession(SorvRecording sketch, SorvStore& store, SorvAudioEngine& engine, SorvTweaks& tweaks,
                                   Services services, QObject* parent)
    : QObject(parent), local_(std::move(sketch)), store_(store), engine_(&engine), tweaks_(tweaks),
      services_(services.completed()), look_(tweaks, services_.defaults, services_.applyPickedColor, this)
{
    // The signal reports only later changes, so the stored switch has to be passed on once here.
    engine.transport().setNormalizePlayback(look_.normalizeEnabled());
    connect(&look_, &RecordingLook::normalizeEnabledChanged, this, [this] {
        if (engine_)
            engine_->transport().setNormalizePlayback(look_.normalizeEnabled());
        recomputeNormalization();
    });
    // Only colours the user picks arrive here. Restoring the sketch's own colour doesn't emit this
    // signal and so causes no save.
    connect(&look_, &RecordingLook::colorPicked, this, &RecordingSession::keepPickedColor);
}

RecordingSession::~RecordingSession() = default;

SorvAudioEngine* RecordingSession::engine() const
{
    return engine_;
}

bool RecordingSession::ensurePlayerLoaded()
{
    if (!engine_)
        return false;
    // A duration above zero counts as loaded, so a tape already in the player isn't loaded again.
    if (engine_->transport().duration() > 0.0)
        return true;
    if (!tape_)
        return false;
    engine_->transport().loadTape(tape_);
    // The duration is read again because an empty tape still leaves it at zero, which callers get
    // as false.
    return engine_->transport().duration() > 0.0;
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
    // Only the working copy changes here; views are told, but nothing is written until a save.
    local_.name = name;
    emit sketchChanged();
}

void RecordingSession::submitName()
{
    saveSketch();
}

void RecordingSession::keepPickedColor(std::optional<Rgba> color)
{
    // Only red, green and blue are kept; picking no colour clears the stored one.
    local_.pickedColor =
        color ? std::optional<WaveformColor>(WaveformColor{color->red, color->green, color->blue}) : std::nullopt;
    saveSketch();
}

// ---- Loudness ----

void RecordingSession::recomputeNormalization()
{
    if (!engine_)
        return;
    // The peak comes from the tape the player holds, which is none until ensurePlayerLoaded has
    // loaded it; the gain is then 1.
    std::shared_ptr<SorvTape> tape = engine_->transport().tape();
    const bool enabled = look_.normalizeEnabled();
    if (!enabled || !tape) {
        engine_->setNormalizationGain(1.0f);
        return;
    }
    auto peak = std::make_shared<float>(0.0f);
    QPointer<SorvAudioEngine> engine = engine_;
    // The scan holds its own share of the tape, so the tape outlives the work even if the player
    // drops it. The continuation captures the engine and not the session, so it needs only the
    // engine to still exist. A peak of 0.5 gives a gain of 1.9.
    services_.offload([tape, peak] { *peak = tape->peak(); },
                      [engine, peak, enabled] {
                          if (engine)
                              engine->setNormalizationGain(normalizationGain(*peak, enabled));
                      });
}

} // namespace sorv
