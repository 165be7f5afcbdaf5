#pragma once

// The one start-recording request of the process. A request from outside (the launcher's
// "Start Recording" action, `sorv --start-recording`) raises `pending`; the library clears it,
// creates a new sketch and writes `armID` and `holdFor`; the recording screen arms once through
// `consumeArm` and lets go through `releaseHold` when it leaves that sketch. The composition
// root owns the one instance and hands it to whoever needs it. Main thread only.

#include <QObject>
#include <QUuid>

#include <optional>

namespace sorv {

class SorvRecordRequest : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool pending READ pending WRITE setPending NOTIFY pendingChanged)
    // The null UUID while no sketch is held.
    Q_PROPERTY(QUuid holdFor READ holdForValue NOTIFY holdForChanged)
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)

public:
    explicit SorvRecordRequest(QObject* parent = nullptr);

    bool pending() const { return pending_; }
    void setPending(bool pending);
    std::optional<QUuid> holdFor() const { return holdFor_; }
    void setHoldFor(std::optional<QUuid> id);
    // Not observed: nothing redraws when it changes.
    std::optional<QUuid> armID() const { return armID_; }
    void setArmID(std::optional<QUuid> id) { armID_ = id; }

    // True once for the armed sketch: clears `armID` when it names `id`.
    Q_INVOKABLE bool consumeArm(const QUuid& id);
    // Ends the hold when it is for `id`.
    Q_INVOKABLE void releaseHold(const QUuid& id);
    // A request is in progress: pending, or a sketch is held for it.
    bool active() const { return pending_ || holdFor_.has_value(); }

    // The start-recording intent: logs "intent.startRecording" and raises `pending`.
    void startRecording();

signals:
    void pendingChanged();
    void holdForChanged();
    void activeChanged();

private:
    QUuid holdForValue() const { return holdFor_.value_or(QUuid()); }
    void announceActive(bool before);

    bool pending_ = false;
    std::optional<QUuid> holdFor_;
    std::optional<QUuid> armID_;
};

} // namespace sorv
