/*
 * Turns an audio health value into fixed, untranslated text, with the failure's name nested inside
 * that of a down state.
 */
#include "audio/health.h"

namespace sorv {

QString startFailureName(StartFailure failure)
{
    switch (failure) {
    case StartFailure::busy:
        return QStringLiteral("busy");
    case StartFailure::serverGone:
        return QStringLiteral("serverGone");
    case StartFailure::starved:
        return QStringLiteral("starved");
    case StartFailure::renderHung:
        return QStringLiteral("renderHung");
    case StartFailure::failed:
        // Shares the return below, which also names any value outside the enum.
        break;
    }
    return QStringLiteral("failed");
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
    case Kind::waitingForServer:
        return QStringLiteral("waitingForServer");
    case Kind::down:
        // Only this case reads failure_; the other kinds hold a filler there.
        return QStringLiteral("down(%1)").arg(startFailureName(failure_));
    }
    // Reached only when kind_ matches no enumerator; gives a null string.
    return {};
}

} // namespace sorv
