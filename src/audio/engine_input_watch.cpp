/*
 * Merges a burst of requests into one look, and logs and signals only when the result differs from
 * the last one.
 */
#include "audio/engine_input_watch.h"

#include "platform/base/event_log.h"

#include <utility>

namespace sorv {

EngineInputWatch::EngineInputWatch(Look look, QObject* parent) : QObject(parent), look_(std::move(look))
{
    settle_.setSingleShot(true);
    settle_.setInterval(kSettleMs);
    connect(&settle_, &QTimer::timeout, this, &EngineInputWatch::look);
}

void EngineInputWatch::lookSoon()
{
    // A running timer is not restarted, so steady requests can't put the look off: calls at 0, 50
    // and 90 ms give one look at about 100 ms.
    if (!settle_.isActive())
        settle_.start();
}

void EngineInputWatch::look()
{
    settle_.stop();
    const QString missing = look_().value_or(QString());
    if (missing == missing_)
        return;
    if (missing.isEmpty())
        perfLog("engine.input.back", missing_.toStdString());
    else
        perfLog("engine.input.gone", (missing + QStringLiteral(" — the input picked is not on the server; "
                                                               "a take records no sound from it"))
                                         .toStdString());
    // Stored before the signal, so slots read the new name.
    missing_ = missing;
    emit missingChanged();
}

} // namespace sorv
