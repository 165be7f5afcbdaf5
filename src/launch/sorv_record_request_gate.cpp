#include "launch/sorv_record_request_gate.h"

#include "launch/sorv_record_request.h"
#include "onboarding/qx_training_store.h"
#include "onboarding/qx_whats_new_store.h"

namespace sorv {

SorvRecordRequestGate::SorvRecordRequestGate(SorvRecordRequest& request, QXWhatsNewStore& whatsNew,
                                             QXTrainingStore& training, QObject* parent)
    : QObject(parent), request_(request), whatsNew_(whatsNew), training_(training)
{
    connect(&request_, &SorvRecordRequest::activeChanged, this, &SorvRecordRequestGate::scheduleUpdate);
    connect(&whatsNew_, &QXWhatsNewStore::pendingChanged, this, &SorvRecordRequestGate::scheduleUpdate);
    active_ = request_.active();
    shown_ = whatsNew_.presentedRelease(!active_).has_value();
}

void SorvRecordRequestGate::scheduleUpdate()
{
    // The library clears `pending` a moment before it holds the new sketch; looking once the
    // event loop is back keeps the sheet from flashing up in between.
    if (updateQueued_)
        return;
    updateQueued_ = true;
    QMetaObject::invokeMethod(this, &SorvRecordRequestGate::update, Qt::QueuedConnection);
}

void SorvRecordRequestGate::whatsNewClosed()
{
    if (shown_)
        whatsNew_.setPresentedRelease(std::nullopt);
}

void SorvRecordRequestGate::update()
{
    updateQueued_ = false;
    const bool active = request_.active();
    if (active && !active_)
        training_.setShowing(false);
    active_ = active;
    const bool shown = whatsNew_.presentedRelease(!active).has_value();
    if (shown == shown_)
        return;
    shown_ = shown;
    emit whatsNewShownChanged();
}

} // namespace sorv
