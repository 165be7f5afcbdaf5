#include "kit/kit_scheduler.h"

#include <QTimer>

#include <cmath>

namespace sorv {

QtKitScheduler::QtKitScheduler()
{
    clock_.start();
}

QtKitScheduler::~QtKitScheduler() = default;

double QtKitScheduler::now() const
{
    return double(clock_.nsecsElapsed()) / 1e9;
}

KitScheduler::Id QtKitScheduler::schedule(double delaySeconds, std::function<void()> action)
{
    const Id id = next_++;
    auto timer = std::make_unique<QTimer>();
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer.get(), &QTimer::timeout, [this, id, action = std::move(action)] {
        // The entry goes before the action runs, so the action may schedule or cancel freely;
        // the timer itself is still emitting and is deleted later.
        auto node = timers_.extract(id);
        const auto run = action;
        if (node)
            node.mapped().release()->deleteLater();
        run();
    });
    const double ms = std::isfinite(delaySeconds) ? std::max(0.0, delaySeconds * 1000.0) : 0.0;
    timer->start(int(std::lround(ms)));
    timers_.emplace(id, std::move(timer));
    return id;
}

void QtKitScheduler::cancel(Id id)
{
    timers_.erase(id);
}

} // namespace sorv
