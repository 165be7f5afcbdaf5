/*
 * Maps the state of the session and the engine to the look of each transport button, and routes
 * presses back to them. Signals from either object lead to refresh(), which takes a snapshot with
 * inputs(), runs it through the pure function transportLooks and stores the result in looks_,
 * emitting looksChanged only on a difference. Button presses are checked against that stored
 * result, so what the views were last told is also what decides whether a press counts. The pad's
 * calls skip the looks and need only attached() to hold.
 */
#include "screens/recording/controls/transport_controls.h"

#include "audio/sorv_audio_engine.h"
#include "kit/haptics/haptics.h"
#include "look/palette.h"
#include "session/recording_session.h"
#include "store/sketches/sorv_store.h"

namespace sorv {

Haptics* TransportControls::haptics() const
{
    return haptics_;
}

RecordingSession* TransportControls::session() const
{
    return session_;
}

SorvAudioEngine* TransportControls::engine() const
{
    return engine_;
}

// Any one of the three sources is enough, but none counts until the tape is in: a sketch of 12 s
// with tapeIn false has no audio yet.
bool transportHasAudio(const TransportInputs& in)
{
    return in.tapeIn && (in.hasTape || in.engineDuration > 0 || in.sketchDuration > 0);
}

// A running overdub enables the loop controls even when there is no audio yet, as in a first take.
bool transportLoopControlsEnabled(const TransportInputs& in)
{
    return in.engineReady && (in.isOverdubbing || transportHasAudio(in));
}

TransportLooks transportLooks(const TransportInputs& in)
{
    const bool audio = transportHasAudio(in);
    const bool loops = transportLoopControlsEnabled(in);
    const bool playable = in.engineReady && audio;
    const bool running = in.isPlaying || in.isOverdubbing;
    const TransportTint loopTint = loops ? TransportTint::muted : TransportTint::dim;

    TransportLooks looks;
    auto& bar = looks.bar;
    // The tint depends on audio alone while enabled also needs the engine, so during warm-up the
    // button already has its normal colour but ignores presses.
    bar[std::size_t(BarButton::returnToZero)] = {QStringLiteral("backward.end.fill"),
                                                 audio ? TransportTint::muted : TransportTint::dim, playable};
    // The stop glyph follows what runs even before the engine is ready; only pressing waits for it.
    bar[std::size_t(BarButton::stop)] = {
        QStringLiteral("stop.fill"), running ? TransportTint::muted : TransportTint::dim, in.engineReady && running};
    bar[std::size_t(BarButton::loopIn)] = {QStringLiteral("arrow.down.to.line"), loopTint, loops};
    // An active loop keeps the sketch's colour even while the control is disabled, because
    // loopActive is tested before loopTint.
    bar[std::size_t(BarButton::letItLoop)] = {QStringLiteral("repeat"),
                                              in.loopActive ? TransportTint::sketch : loopTint, loops};
    bar[std::size_t(BarButton::loopOut)] = {QStringLiteral("arrow.up.to.line"), loopTint, loops};
    bar[std::size_t(BarButton::playPause)] = {in.isPlaying ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"),
                                              audio ? TransportTint::accent : TransportTint::dim, playable};
    // libraryWritable is left out on purpose of enabled: an unwritable library dims the disc
    // through recordDimmed_ in refresh(), and the press still goes through.
    bar[std::size_t(BarButton::record)] = {QString(), TransportTint::accent, in.engineReady && in.tapeIn};
    looks.clusterPlay = {in.isPlaying ? QStringLiteral("stop.fill") : QStringLiteral("play.fill"),
                         audio ? TransportTint::accent : TransportTint::dim, playable};
    looks.clusterRecord = bar[std::size_t(BarButton::record)];
    looks.recordShowsStop = in.isOverdubbing;
    return looks;
}

const char* tintName(TransportTint tint)
{
    switch (tint) {
    case TransportTint::accent:
        return "accent";
    case TransportTint::muted:
        return "muted";
    case TransportTint::dim:
        return "dim";
    case TransportTint::sketch:
        return "sketch";
    }
    // Reached only by a value outside the enum; the switch has no default, so a compiler can warn
    // when a new tint lacks a case.
    return "dim";
}

namespace {

QVariantMap toMap(const TransportButtonLook& look)
{
    return {{QStringLiteral("glyph"), look.glyph},
            {QStringLiteral("tint"), QString::fromLatin1(tintName(look.tint))},
            {QStringLiteral("enabled"), look.enabled}};
}

} // namespace

void TransportControls::setHaptics(Haptics* haptics)
{
    if (haptics_ == haptics)
        return;
    haptics_ = haptics;
    emit wiringChanged();
}

void TransportControls::setSession(RecordingSession* session)
{
    if (session_ == session)
        return;
    session_ = session;
    rewire();
}

void TransportControls::setEngine(SorvAudioEngine* engine)
{
    if (engine_ == engine)
        return;
    engine_ = engine;
    rewire();
}

void TransportControls::setEngineReady(bool ready)
{
    if (engineReady_ == ready)
        return;
    engineReady_ = ready;
    refresh();
}

void TransportControls::rewire()
{
    // Without this, a replaced session or engine that is still alive would go on triggering
    // refreshes, and setting one object would connect the other one twice.
    for (const auto& c : connections_)
        disconnect(c);
    connections_.clear();
    auto again = [this] { refresh(); };
    if (session_) {
        connections_.push_back(connect(&session_->take(), &TakeRecorder::takeStateChanged, this, again));
        connections_.push_back(connect(&session_->loop(), &SessionLoop::loopChanged, this, again));
        connections_.push_back(connect(session_, &RecordingSession::sketchChanged, this, again));
        connections_.push_back(connect(&session_->arrival(), &TapeArrival::changed, this, again));
        connections_.push_back(connect(&session_->store(), &SorvStore::writableChanged, this, again));
        // Qt clears QPointers before it emits destroyed, so the refresh that follows already sees
        // session_ as null and disables the buttons.
        connections_.push_back(connect(session_, &QObject::destroyed, this, again));
    }
    if (engine_) {
        // One loop can cover these signals because their member pointers share a type; a signal
        // with a different signature needs its own connect.
        for (auto changed :
             {&EngineTransport::isPlayingChanged, &EngineTransport::durationChanged, &EngineTransport::tapeLoaded})
            connections_.push_back(connect(&engine_->transport(), changed, this, again));
        connections_.push_back(connect(engine_, &QObject::destroyed, this, again));
        // Forwarded signal to signal: the level plays no part in the looks, so it needs no
        // refresh.
        connections_.push_back(
            connect(engine_, &SorvAudioEngine::currentInputLevelChanged, this, &TransportControls::inputLevelChanged));
        // The engine's processor announces the change, but padX() and padY() read the values from
        // the session's pad.
        connections_.push_back(
            connect(&engine_->processor(), &InputProcessor::panChanged, this, &TransportControls::padChanged));
        connections_.push_back(
            connect(&engine_->processor(), &InputProcessor::distanceChanged, this, &TransportControls::padChanged));
    }
    emit wiringChanged();
    emit padChanged();
    refresh();
}

TransportInputs TransportControls::inputs() const
{
    TransportInputs in;
    // Every button's enabled flag requires engineReady, so folding attached() in here disables
    // them all once the session or engine is gone or detach() has run. The other fields may then
    // keep their defaults, such as tapeIn being true.
    in.engineReady = engineReady_ && attached();
    if (session_) {
        in.hasTape = session_->tape() != nullptr;
        in.tapeIn = session_->arrival().in();
        in.libraryWritable = session_->store().writable().ok();
        in.sketchDuration = session_->sketch().duration();
        in.isOverdubbing = session_->take().isOverdubbing();
        in.loopActive = session_->loop().loopActive();
    }
    if (engine_) {
        in.engineDuration = engine_->transport().duration();
        in.isPlaying = engine_->transport().isPlaying();
    }
    return in;
}

void TransportControls::refresh()
{
    const TransportInputs in = inputs();
    const TransportLooks looks = transportLooks(in);
    // Starting from the stored values means that without a session the last colour and duration
    // stay on display.
    QColor color = sketchColor_;
    QString duration = durationText_;
    if (session_) {
        duration = session_->sketch().durationText();
        const auto picked = session_->look().pickedColor();
        color = toQColor(
            picked ? *picked : session_->sketch().displayColor(Palette::of(session_->look().vibe()).waveformPalette));
    }
    const bool dimmed = !in.tapeIn || !in.libraryWritable;
    // All four stored results share the looksChanged signal, so each must be compared; one left
    // out would change without the views hearing of it.
    if (looks == looks_ && color == sketchColor_ && duration == durationText_ && recordDimmed_ == dimmed)
        return;
    looks_ = looks;
    recordDimmed_ = dimmed;
    sketchColor_ = color;
    durationText_ = duration;
    emit looksChanged();
}

QVariantList TransportControls::bar() const
{
    QVariantList list;
    for (const TransportButtonLook& look : looks_.bar)
        list.append(toMap(look));
    return list;
}

QVariantMap TransportControls::clusterPlay() const
{
    return toMap(looks_.clusterPlay);
}

float TransportControls::padX() const
{
    return session_ ? session_->pad().x() : 0.0f;
}

float TransportControls::padY() const
{
    return session_ ? session_->pad().y() : 0.0f;
}

float TransportControls::inputLevel() const
{
    return engine_ ? engine_->currentInputLevel() : 0.0f;
}

void TransportControls::pressBar(int index)
{
    // The range check must come before the array access and the cast below. BarButton::count is 7,
    // so 0 to 6 pass. attached() guarantees the session that the switch dereferences.
    if (index < 0 || index >= int(BarButton::count) || !attached())
        return;
    if (!looks_.bar[std::size_t(index)].enabled)
        return;
    switch (BarButton(index)) {
    case BarButton::returnToZero:
        session_->transport().returnToZero();
        break;
    case BarButton::stop:
        session_->transport().stopTransport();
        break;
    case BarButton::loopIn:
        session_->loop().setLoopIn();
        break;
    case BarButton::letItLoop:
        session_->loop().toggleLetItLoop();
        break;
    case BarButton::loopOut:
        session_->loop().setLoopOut();
        break;
    case BarButton::playPause:
        session_->transport().togglePlay();
        break;
    case BarButton::record:
        session_->take().toggleRecord();
        break;
    case BarButton::count:
        break;
    }
    // Updates the looks straight away, whether or not the action led to a signal.
    refresh();
}

void TransportControls::clusterPlayTap()
{
    if (!attached() || !looks_.clusterPlay.enabled)
        return;
    // Haptics are optional, and they come after the check above, so a tap on a disabled button
    // gives no impact.
    if (haptics_)
        haptics_->softImpact();
    // Asks the engine directly rather than looks_. Pausing goes to the engine's transport, while
    // starting goes through the session's.
    if (engine_->transport().isPlaying())
        engine_->transport().setPlaying(false); // a pause: the playhead stays
    else
        session_->transport().togglePlay();
    refresh();
}

void TransportControls::clusterRecord()
{
    // Shares the bar's path, and clusterRecord's look is a copy of the bar's record entry, so both
    // layouts enable and act alike.
    pressBar(int(BarButton::record));
}

void TransportControls::padEdited(float x, float y)
{
    // Engine readiness is not checked, so the pad already works during warm-up.
    if (!attached())
        return;
    session_->pad().setX(x);
    session_->pad().setY(y);
}

void TransportControls::padPressChange(bool pressed)
{
    if (attached())
        session_->pad().pressChange(pressed);
}

void TransportControls::padValueChange(float x, float y)
{
    if (attached())
        session_->pad().valueChange(x, y);
}

bool TransportControls::attached() const
{
    // The flag covers the time between the screen leaving and its objects being destroyed; the
    // QPointers cover their destruction.
    return !detached_ && session_ && engine_;
}

void TransportControls::detach()
{
    if (detached_)
        return;
    // One-way: nothing here clears the flag, so setting a new session or engine later doesn't
    // bring the controls back. The refresh then shows the buttons as disabled.
    detached_ = true;
    refresh();
}

} // namespace sorv
