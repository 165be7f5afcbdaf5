/*
 * Runs one QTimer at two rates, with watching_ telling the slow watch from the full rate. settle()
 * moves between them as still() answers, and wake() leaves the watch early when the render thread
 * or a caller reports a change.
 */
#include "audio/engine_ui_timer.h"

#include "audio/render_core.h"

#include <QTimer>

namespace sorv {

EngineUITimer::EngineUITimer(EngineRenderCore& core, Hooks hooks)
    : core_(core), hooks_(std::move(hooks)), wake_([this] { wake(); })
{
    core_.setMainWake(&wake_);
}

EngineUITimer::~EngineUITimer() = default;

void EngineUITimer::start()
{
    if (!timer_) {
        timer_ = std::make_unique<QTimer>();
        timer_->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(), [this] { hooks_.tick(); });
    }
    watching_ = false;
    core_.markMainAwake();
    timer_->start(tickMs);
}

void EngineUITimer::wake()
{
    if (watching_)
        start();
}

void EngineUITimer::stop()
{
    if (timer_)
        timer_->stop();
    watching_ = false;
    core_.markMainAwake();
}

bool EngineUITimer::ticking() const
{
    return timer_ && timer_->isActive() && !watching_;
}

double EngineUITimer::interval() const
{
    // tickMs is 1000 / 60 cut to 16, so the full rate gives 0.016 and the watch 1.0.
    return (watching_ ? watchMs : tickMs) / 1000.0;
}

void EngineUITimer::settle()
{
    if (watching_ && !hooks_.still())
        start();
    else if (!watching_ && timer_ && timer_->isActive() && hooks_.still())
        watch();
}

void EngineUITimer::watch()
{
    // Marked asleep before the drain: a signal handed over earlier is found by the drain, a later
    // one sends the wake-up. The other way round, one landing in between could go unnoticed until
    // the next watch tick.
    core_.markMainAsleep();
    hooks_.drain();
    if (!hooks_.still()) {
        core_.markMainAwake();
        return;
    }
    watching_ = true;
    timer_->start(watchMs);
}

} // namespace sorv
