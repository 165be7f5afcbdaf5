#include "audio/health.h"

namespace sorv {

QString startFailureName(StartFailure failure)
{
    return failure == StartFailure::busy ? QStringLiteral("busy") : QStringLiteral("failed");
}

StartFailure startFailureFor(int status)
{
    switch (status) {
    case busyStatus::insufficientPriority:
    case busyStatus::sessionBusy:
    case busyStatus::cannotInterruptOthers:
    case busyStatus::cannotStartRecording:
    case busyStatus::cannotStartPlaying:
    case busyStatus::assistantRecording:
        return StartFailure::busy;
    default:
        return StartFailure::failed;
    }
}

QString Health::text() const
{
    switch (kind_) {
    case Kind::idle:
        return QStringLiteral("idle");
    case Kind::running:
        return QStringLiteral("running");
    case Kind::retrying:
        return QStringLiteral("retrying");
    case Kind::down:
        return QStringLiteral("down(%1)").arg(startFailureName(failure_));
    }
    return {};
}

} // namespace sorv
