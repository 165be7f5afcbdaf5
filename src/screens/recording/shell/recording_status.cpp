/*
 * Turns the engine's health, the session's flags and the store's writability into the one card
 * shown over the canvas, next to the arm line, and carries button presses back to them.
 * engineCard() gathers the flags, engineCardFor() picks the card, engineCardFace() gives its
 * words, and pressEngineCardButton() acts on that same choice. The getters work from these sources
 * on each read, so the slots only adjust the small state held here (arm status, dismissals, last
 * overdub state) and then emit changed() to have the views read again.
 */
#include "screens/recording/shell/recording_status.h"

#include "audio/sorv_audio_engine.h"
#include "session/recording_session.h"
#include "store/save_status/take_save_status_model.h"
#include "store/sketches/sorv_store.h"
#include "store/sketches/take_saver.h"

namespace sorv {

// Health is judged before the flags, and a hidden flag is not lost. With the engine down as busy
// and takeCut set, the result is downBusy; once the engine runs, the same flags give cut.
std::optional<EngineCard> engineCardFor(Health health, const CardFlags& flags)
{
    switch (health.kind()) {
    case Health::Kind::down:
        switch (health.failure()) {
        case StartFailure::busy:
            return EngineCard::downBusy;
        case StartFailure::serverGone:
            return EngineCard::serverGone;
        case StartFailure::starved:
            return EngineCard::starved;
        case StartFailure::renderHung:
            return EngineCard::renderHung;
        // Leaves only the inner switch and lands on the downFailed return, which so serves as the
        // fallback for a failure without a card of its own.
        case StartFailure::failed:
            break;
        }
        return EngineCard::downFailed;
    case Health::Kind::retrying:
        return EngineCard::waiting;
    case Health::Kind::waitingForServer:
        return EngineCard::waitingForServer;
    // Neither state has a card of its own, so the flags below decide.
    case Health::Kind::idle:
    case Health::Kind::running:
        break;
    }
    if (flags.tapeUnreadable)
        return EngineCard::unreadable;
    if (flags.libraryUnwritable)
        return EngineCard::unwritable;
    if (flags.inputGone)
        return EngineCard::inputGone;
    if (flags.recRefused)
        return EngineCard::refused;
    if (flags.takeCut)
        return EngineCard::cut;
    return std::nullopt;
}

// An empty button string is a rule as well as a look: pressEngineCardButton() ignores a card that
// has none. A new card needs its face here and its action there.
EngineCardFace engineCardFace(EngineCard card)
{
    switch (card) {
    case EngineCard::downBusy:
        return {QStringLiteral("MIC IS BUSY \u2014 ANOTHER APP HAS THE AUDIO"), QStringLiteral("RETRY"), true};
    case EngineCard::downFailed:
        return {QStringLiteral("THE AUDIO WON'T START"), QStringLiteral("RETRY"), true};
    case EngineCard::serverGone:
        return {QStringLiteral("THE AUDIO SERVER WENT AWAY \u2014 WAITING FOR IT"), QStringLiteral("RETRY"), true};
    case EngineCard::starved:
        return {QStringLiteral("THE AUDIO SERVER IS TOO BUSY \u2014 TRYING AGAIN"), QStringLiteral("RETRY"), true};
    // Marked as danger yet without a button, because starting the engine again is not offered for
    // this failure.
    case EngineCard::renderHung:
        return {QStringLiteral("AN EFFECT STOPPED RESPONDING \u2014 THE AUDIO IS OFF UNTIL SORV RESTARTS"), QString(),
                true};
    case EngineCard::waiting:
        return {QStringLiteral("WAITING FOR THE MIC\u2026"), QString(), false};
    case EngineCard::waitingForServer:
        return {QStringLiteral("WAITING FOR AN AUDIO SERVER\u2026"), QString(), false};
    case EngineCard::unreadable:
        return {QStringLiteral("THE TAPE COULDN'T BE READ \u2014 NOTHING CAN BE RECORDED"), QStringLiteral("OK"), true};
    case EngineCard::unwritable:
        return {QStringLiteral("THE LIBRARY CAN'T BE SAVED \u2014 NOTHING CAN BE RECORDED"), QStringLiteral("OK"),
                true};
    case EngineCard::inputGone:
        return {QStringLiteral("THE INPUT YOU PICKED IS GONE \u2014 TAKES RECORD SILENCE"), QStringLiteral("OK"), true};
    case EngineCard::refused:
        return {QStringLiteral("REC DIDN'T START \u2014 NOTHING WAS RECORDED"), QStringLiteral("OK"), false};
    case EngineCard::cut:
        return {QStringLiteral("THE AUDIO CUT OUT \u2014 THE TAKE STOPS THERE"), QStringLiteral("OK"), false};
    }
    // Reached only by a value outside the enum; the empty face has no button, so a press on it
    // does nothing.
    return {};
}

// The engine is held through a QPointer and may go first, whereas the session and the store are
// plain references that must outlive this object.
RecordingStatus::RecordingStatus(SorvAudioEngine& engine, RecordingSession& session, SorvStore& store,
                                 std::function<void()> softImpact, QObject* parent)
    : QObject(parent), engine_(&engine), session_(session), store_(store), softImpact_(std::move(softImpact)),
      takeSave_(std::make_unique<TakeSaveStatusModel>(&store.takeSaver()))
{
    const QUuid id = session_.sketch().id;
    takeSave_->setSketchID(id);
    // Seeded from the session, so a status built during a take doesn't mistake the next
    // takeStateChanged() for a new take and drop the arm status.
    wasOverdubbing_ = session_.take().isOverdubbing();
    // Sources that touch nothing kept here are wired straight to changed(); the others pass
    // through a slot that updates a dismissal or the arm status first.
    connect(&engine, &SorvAudioEngine::healthChanged, this, &RecordingStatus::healthChanged);
    connect(&engine.transport(), &EngineTransport::tapeFullChanged, this, &RecordingStatus::changed);
    connect(&engine, &SorvAudioEngine::missingInputChanged, this, &RecordingStatus::missingInputChanged);
    connect(&session.arrival(), &TapeArrival::changed, this, &RecordingStatus::changed);
    connect(&store, &SorvStore::writableChanged, this, &RecordingStatus::writableChanged);
    connect(&session.take(), &TakeRecorder::takeStateChanged, this, &RecordingStatus::takeStateChanged);
    connect(takeSave_.get(), &TakeSaveStatusModel::retryRequested, this, &RecordingStatus::retryUnsavedTake);
    connect(takeSave_.get(), &TakeSaveStatusModel::lostAcknowledged, this, &RecordingStatus::acknowledgeLostTake);
}

// Defined here because the header only forward-declares TakeSaveStatusModel, and the unique_ptr
// needs the full type to delete it.
RecordingStatus::~RecordingStatus() = default;

std::optional<EngineCard> RecordingStatus::engineCard() const
{
    // Without an engine no card shows at all, not even one for the tape or the library.
    if (!engine_)
        return std::nullopt;
    // The first three flags join a lasting condition with its dismissal, so "OK" hides the card
    // while the condition stays. Refused and cut have no dismissal here: the session's own flag is
    // cleared instead.
    return engineCardFor(engine_->health(),
                         {session_.arrival().unreadable() && !unreadableDismissed_,
                          !store_.writable() && !unwritableDismissed_,
                          !engine_->missingInput().isEmpty() && !inputGoneDismissed_, session_.take().recRefused(),
                          session_.take().takeCut()});
}

void RecordingStatus::setArmStatus(std::optional<ArmStatus> status)
{
    if (status == armStatus_)
        return;
    armStatus_ = status;
    emit changed();
}

void RecordingStatus::takeStateChanged()
{
    const bool overdubbing = session_.take().isOverdubbing();
    takeSave_->setRecording(overdubbing);
    // A take that starts ends the App-Intent arm's line.
    if (overdubbing && !wasOverdubbing_)
        armStatus_.reset();
    // Updated after the comparison, so only the step from not recording to recording clears the
    // arm status; a further signal during the same take leaves it alone.
    wasOverdubbing_ = overdubbing;
    emit changed();
}

void RecordingStatus::healthChanged()
{
    // A running engine settles micBusy only. An arming status stays until a take starts or
    // setArmStatus() replaces it.
    if (engine_ && engine_->health().kind() == Health::Kind::running && armStatus_ == ArmStatus::micBusy)
        armStatus_.reset();
    emit changed();
}

void RecordingStatus::writableChanged()
{
    // When the library becomes writable the dismissal can stay as it is, since the card also needs
    // writable() to be false.
    if (!store_.writable())
        unwritableDismissed_ = false; // a library that became unwritable shows its card again
    emit changed();
}

void RecordingStatus::missingInputChanged()
{
    // Reset on recovery, not on loss: if the missing input changes to another missing one, a
    // dismissed card stays dismissed.
    if (engine_ && engine_->missingInput().isEmpty())
        inputGoneDismissed_ = false; // back: the next time it goes, the card shows again
    emit changed();
}

void RecordingStatus::pressEngineCardButton()
{
    // Worked out afresh at the press, so the action fits the state now, even if the card on view
    // was drawn a moment earlier.
    const auto card = engineCard();
    // Stops before the impact, so a card without a button gives no feedback either.
    if (!card || engineCardFace(*card).button.isEmpty())
        return;
    if (softImpact_)
        softImpact_();
    switch (*card) {
    case EngineCard::downBusy:
    case EngineCard::downFailed:
    case EngineCard::serverGone:
    case EngineCard::starved:
        // engine_ needs no check of its own here, because engineCard() returns no card once the
        // engine is gone.
        engine_->start();
        break;
    case EngineCard::inputGone:
        inputGoneDismissed_ = true;
        break;
    case EngineCard::unreadable:
        unreadableDismissed_ = true;
        break;
    case EngineCard::unwritable:
        unwritableDismissed_ = true;
        break;
    case EngineCard::refused:
        // Clears the flag at its source, so the next refusal raises the card again with no
        // dismissal to undo. The cut card works the same way.
        session_.take().setRecRefused(false);
        break;
    case EngineCard::cut:
        session_.take().setTakeCut(false);
        break;
    // Their faces have no button, so the check at the top has already returned; they are listed to
    // keep the switch complete.
    case EngineCard::waiting:
    case EngineCard::waitingForServer:
    case EngineCard::renderHung:
        break;
    }
    // The dismissals are plain fields without a signal, so the views learn of them only through
    // this one.
    emit changed();
}

void RecordingStatus::retryUnsavedTake(const QUuid& id)
{
    // During a take the request is dropped, with no impact and no save.
    if (session_.take().isOverdubbing())
        return;
    if (softImpact_)
        softImpact_();
    // The screen's own tape and working copy are newer than what the failed save kept.
    if (id == session_.sketch().id && session_.tape())
        store_.takeSaver().save(session_.tape(), session_.sketch());
    else
        store_.takeSaver().retry(id);
}

// The signal carries no identifier: the note is that of the sketch on screen, whose folder the
// store looks up.
void RecordingStatus::acknowledgeLostTake()
{
    const QUuid id = session_.sketch().id;
    store_.takeSaver().dismissLost(id, store_.folder(id));
}

// These strings are what the views see as the engineCard property, so renaming one changes what
// they must match on.
QString RecordingStatus::engineCardName() const
{
    const auto card = engineCard();
    if (!card)
        return QString();
    switch (*card) {
    case EngineCard::downBusy:
        return QStringLiteral("downBusy");
    case EngineCard::downFailed:
        return QStringLiteral("downFailed");
    case EngineCard::serverGone:
        return QStringLiteral("serverGone");
    case EngineCard::starved:
        return QStringLiteral("starved");
    case EngineCard::renderHung:
        return QStringLiteral("renderHung");
    case EngineCard::waiting:
        return QStringLiteral("waiting");
    case EngineCard::waitingForServer:
        return QStringLiteral("waitingForServer");
    case EngineCard::unreadable:
        return QStringLiteral("unreadable");
    case EngineCard::unwritable:
        return QStringLiteral("unwritable");
    case EngineCard::inputGone:
        return QStringLiteral("inputGone");
    case EngineCard::refused:
        return QStringLiteral("refused");
    case EngineCard::cut:
        return QStringLiteral("cut");
    }
    return QString();
}

QString RecordingStatus::engineCardText() const
{
    const auto card = engineCard();
    return card ? engineCardFace(*card).text : QString();
}

QString RecordingStatus::engineCardButton() const
{
    const auto card = engineCard();
    return card ? engineCardFace(*card).button : QString();
}

bool RecordingStatus::engineCardDanger() const
{
    const auto card = engineCard();
    return card && engineCardFace(*card).danger;
}

QString RecordingStatus::engineCardDetail() const
{
    const auto card = engineCard();
    const FileStatus& writable = store_.writable();
    // A refusal while the library is writable had another cause, so it gets no detail. The test
    // also ensures that error() is read only from a failed status.
    if (writable || !card || (*card != EngineCard::unwritable && *card != EngineCard::refused))
        return QString();
    return QString::fromStdString(writable.error().describe());
}

QString RecordingStatus::armStatusName() const
{
    if (!armStatus_)
        return QString();
    return *armStatus_ == ArmStatus::arming ? QStringLiteral("arming") : QStringLiteral("micBusy");
}

// The status is kept while a card covers it. Arming behind the waiting card is hidden, then shows
// once the engine runs and no flag raises another card.
bool RecordingStatus::armLineShown() const
{
    return armStatus_ && !engineCard();
}

QString RecordingStatus::armLineText() const
{
    if (!armStatus_)
        return QString();
    return *armStatus_ == ArmStatus::arming ? QStringLiteral("ARMING\u2026")
                                            : QStringLiteral("MIC BUSY \u2014 HIT \u25CF TO TRY AGAIN");
}

// Plain sentences for a screen reader, in place of the capitals and the record sign in
// armLineText(). A new ArmStatus needs words in both, since anything but arming reads as micBusy.
QString RecordingStatus::armLineAccessibleName() const
{
    if (!armStatus_)
        return QString();
    return *armStatus_ == ArmStatus::arming ? QStringLiteral("Arming the microphone")
                                            : QStringLiteral("Microphone busy. Click record to try again.");
}

bool RecordingStatus::tapeFull() const
{
    return engine_ && engine_->transport().tapeFull();
}

QString RecordingStatus::tapeLoadingText() const
{
    return session_.arrival().text();
}

// Stays owned by this object. The property is CONSTANT, so the model must not be replaced after
// construction.
TakeSaveStatusModel* RecordingStatus::takeSaveObject() const
{
    return takeSave_.get();
}

} // namespace sorv
