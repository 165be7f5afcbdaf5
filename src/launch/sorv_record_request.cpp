/*
 * Keeps the state of one recording request and announces its changes. `active` is derived from
 * `pending_` and `holdFor_`, so both setters read it before the change and compare afterwards.
 */
#include "launch/sorv_record_request.h"

#include "platform/base/event_log.h"

namespace sorv {

SorvRecordRequest::SorvRecordRequest(QObject* parent) : QObject(parent)
{}

void SorvRecordRequest::setPending(bool pending)
{
    if (pending_ == pending)
        return;
    const bool before = active();
    pending_ = pending;
    emit pendingChanged();
    // Raising `pending` while a sketch is held leaves `active` true, so only pendingChanged is
    // emitted.
    announceActive(before);
}

void SorvRecordRequest::setHoldFor(std::optional<QUuid> id)
{
    if (holdFor_ == id)
        return;
    const bool before = active();
    holdFor_ = id;
    emit holdForChanged();
    announceActive(before);
}

bool SorvRecordRequest::consumeArm(const QUuid& id)
{
    // An unset `armID_` differs from any id, so a second call for the same sketch returns false.
    if (armID_ != id)
        return false;
    armID_.reset();
    return true;
}

void SorvRecordRequest::releaseHold(const QUuid& id)
{
    // A late release for an earlier sketch leaves a newer hold alone.
    if (holdFor_ == id)
        setHoldFor(std::nullopt);
}

void SorvRecordRequest::startRecording()
{
    perfLog("intent.startRecording");
    setPending(true);
}

void SorvRecordRequest::announceActive(bool before)
{
    if (active() != before)
        emit activeChanged();
}

} // namespace sorv
