#pragma once

// The status stack over the canvas: the engine card (a dead or restarting engine, a tape that
// couldn't be read, a library that can't be written, an input picked that is gone, a refused or
// cut take), the line of a tape
// still loading, the App-Intent arm line, "TAPE FULL", and the take-save row's retry and
// acknowledgement. The card and the line are derived on every read from the engine's health and
// the session's flags; the arm status is the only state kept here. Main thread only.

#include "audio/health.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace sorv {

class RecordingSession;
class SorvAudioEngine;
class SorvStore;
class TakeSaveStatusModel;

enum class EngineCard {
    downBusy,
    downFailed,
    serverGone,
    starved,
    renderHung,
    waiting,
    waitingForServer,
    unreadable,
    unwritable,
    inputGone,
    refused,
    cut
};
enum class ArmStatus { arming, micBusy };

// What the card reads besides the engine's health: each flag is true while its card may show.
struct CardFlags {
    bool tapeUnreadable = false; // the sketch's tape couldn't be read (until dismissed)
    bool libraryUnwritable = false; // the library can't keep a take (until dismissed)
    bool inputGone = false; // the input picked is not on the server (until dismissed, or back)
    bool recRefused = false;
    bool takeCut = false;
};

// First match wins: a dead or restarting engine hides the rest, a tape that couldn't be read
// hides a library that can't keep a take, which hides an input that is gone, which hides a
// refused or cut take, a refused take hides a cut one.
std::optional<EngineCard> engineCardFor(Health health, const CardFlags& flags);

struct EngineCardFace {
    QString text;
    QString button; // "" for the waiting cards' bar
    bool danger = false;
};
EngineCardFace engineCardFace(EngineCard card);

class RecordingStatus : public QObject {
    Q_OBJECT
    Q_MOC_INCLUDE("store/save_status/take_save_status_model.h")
    // "", "downBusy", "downFailed", "serverGone", "starved", "renderHung", "waiting", "waitingForServer",
    // "unreadable", "unwritable", "inputGone", "refused" or "cut".
    Q_PROPERTY(QString engineCard READ engineCardName NOTIFY changed)
    Q_PROPERTY(QString engineCardText READ engineCardText NOTIFY changed)
    Q_PROPERTY(QString engineCardButton READ engineCardButton NOTIFY changed)
    Q_PROPERTY(bool engineCardDanger READ engineCardDanger NOTIFY changed)
    // Under the card's words, which folder can't be written and why, while the library can't keep
    // a take (its own card, or the refusal of a take it couldn't keep); else "".
    Q_PROPERTY(QString engineCardDetail READ engineCardDetail NOTIFY changed)
    // "", "arming" or "micBusy"; the line itself hides while a card shows.
    Q_PROPERTY(QString armStatus READ armStatusName NOTIFY changed)
    Q_PROPERTY(bool armLineShown READ armLineShown NOTIFY changed)
    Q_PROPERTY(QString armLineText READ armLineText NOTIFY changed)
    Q_PROPERTY(QString armLineAccessibleName READ armLineAccessibleName NOTIFY changed)
    Q_PROPERTY(bool tapeFull READ tapeFull NOTIFY changed)
    // "LOADING THE TAPE · 41%" while the sketch's tape arrives from its file, else "".
    Q_PROPERTY(QString tapeLoadingText READ tapeLoadingText NOTIFY changed)
    Q_PROPERTY(sorv::TakeSaveStatusModel* takeSave READ takeSaveObject CONSTANT)

public:
    RecordingStatus(SorvAudioEngine& engine, RecordingSession& session, SorvStore& store,
                    std::function<void()> softImpact, QObject* parent = nullptr);
    ~RecordingStatus() override;

    std::optional<EngineCard> engineCard() const;
    std::optional<ArmStatus> armStatus() const { return armStatus_; }
    void setArmStatus(std::optional<ArmStatus> status);

    // The card's button: "RETRY" restarts the engine, "OK" dismisses the other cards (the library
    // stays unwritable and the tape unread: a take is still refused).
    Q_INVOKABLE void pressEngineCardButton();
    // The take-save row's actions for this sketch.
    void retryUnsavedTake(const QUuid& id);
    void acknowledgeLostTake();

signals:
    void changed();

private:
    QString engineCardName() const;
    QString engineCardText() const;
    QString engineCardButton() const;
    bool engineCardDanger() const;
    QString engineCardDetail() const;
    QString armStatusName() const;
    bool armLineShown() const;
    QString armLineText() const;
    QString armLineAccessibleName() const;
    bool tapeFull() const;
    QString tapeLoadingText() const;
    TakeSaveStatusModel* takeSaveObject() const;
    void takeStateChanged();
    void healthChanged();
    void missingInputChanged();
    void writableChanged();

    QPointer<SorvAudioEngine> engine_;
    RecordingSession& session_;
    SorvStore& store_;
    std::function<void()> softImpact_;
    std::unique_ptr<TakeSaveStatusModel> takeSave_;
    std::optional<ArmStatus> armStatus_;
    bool wasOverdubbing_ = false;
    bool unwritableDismissed_ = false; // until the library is found unwritable again
    bool unreadableDismissed_ = false;
    bool inputGoneDismissed_ = false; // until the input is back
};

} // namespace sorv
