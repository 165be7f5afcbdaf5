/*
 * Turns a pending record request into a new sketch, which is saved, then armed, then opened, all
 * within the request's change signal.
 */
#include "app/record_intake.h"

#include "app/sorv_record_request.h"
#include "platform/event_log.h"
#include "store/sorv_store.h"

namespace sorv {

RecordIntake::RecordIntake(SorvStore& store, SorvRecordRequest& request, Open open, QObject* parent)
    : QObject(parent), store_(store), request_(request), open_(std::move(open))
{
    connect(&request_, &SorvRecordRequest::pendingChanged, this, &RecordIntake::consumeRecordIntent);
    // A request made before the connection existed sent its signal unheard, so it is looked for
    // once here.
    consumeRecordIntent();
}

SorvRecording RecordIntake::createRecording(bool arm)
{
    SorvRecording recording;
    recording.id = QUuid::createUuid();
    recording.createdAt = Date::now();
    recording.vibe = SorvVibe::calm;
    // A failed write leaves the sketch out of the list until a later save; it still opens.
    (void)store_.save(recording);
    // Without `arm` this clears an ID left by an earlier sketch, while the hold stays as it was.
    request_.setArmID(arm ? std::optional(recording.id) : std::nullopt);
    if (arm)
        request_.setHoldFor(recording.id);
    if (open_)
        open_(recording);
    return recording;
}

void RecordIntake::consumeRecordIntent()
{
    if (!request_.pending())
        return;
    // Cleared before the sketch is made, so a change signal arriving meanwhile finds nothing
    // pending and makes no second one.
    request_.setPending(false);
    perfLog("intent.consume");
    createRecording(true);
}

} // namespace sorv
