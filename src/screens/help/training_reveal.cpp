/*
 * Plays the catch-up as a chain of single timers. start() splits the store's done steps into seen
 * and fresh ones, then focusNext(), checkCurrent() and advance() follow one another until finish()
 * marks everything seen. At most one timer is pending, its id in pending_, so cancelling that one
 * ends the whole chain. The store and the scheduler come from the constructor or from
 * setServices(), and start() does nothing until both are there.
 */
#include "screens/help/training_reveal.h"

#include "onboarding/qx_training_store.h"
#include "screens/help/help_services.h"

namespace sorv {

TrainingReveal::TrainingReveal(QObject* parent) : QObject(parent)
{}

TrainingReveal::TrainingReveal(QXTrainingStore& store, DelayScheduler& scheduler, QObject* parent) : QObject(parent)
{
    bind(&store, &scheduler);
}

TrainingReveal::~TrainingReveal()
{
    // The pending callback holds a bare `this`, so it must be cancelled before the object goes.
    stop();
}

void TrainingReveal::setServices(HelpServices* services)
{
    if (services_ == services)
        return;
    services_ = services;
    bind(services ? &services->training : nullptr, services ? &services->scheduler : nullptr);
    emit servicesChanged();
    emit counterChanged();
}

void TrainingReveal::bind(QXTrainingStore* store, DelayScheduler* scheduler)
{
    // Must come before the swap: the pending id belongs to the old scheduler and has to be
    // cancelled there.
    stop();
    store_ = store;
    scheduler_ = scheduler;
}

QVariantList TrainingReveal::tracks() const
{
    QVariantList out;
    if (!store_)
        return out;
    for (const QXTraining::Track& track : store_->tracks()) {
        QVariantList steps;
        for (const QXTraining::Step& s : track.steps)
            steps.append(QVariantMap{{"id", s.id}, {"title", s.title}, {"line", s.line}});
        out.append(QVariantMap{{"id", track.id}, {"title", track.title}, {"steps", steps}});
    }
    return out;
}

QString TrainingReveal::counter() const
{
    const int total = store_ ? int(store_->allSteps().size()) : 0;
    return tr("%1 / %2").arg(checked_.size()).arg(total);
}

QString TrainingReveal::trackCounter(int track) const
{
    // A track number outside the store's list gives an empty text.
    if (!store_ || track < 0 || std::size_t(track) >= store_->tracks().size())
        return {};
    const auto& steps = store_->tracks()[std::size_t(track)].steps;
    const auto ticked =
        std::count_if(steps.begin(), steps.end(), [&](const auto& s) { return checked_.contains(s.id); });
    return tr("%1/%2").arg(ticked).arg(steps.size());
}

QString TrainingReveal::foundVersion(const QString& id) const
{
    return store_ ? store_->foundVersion(id).value_or(QString()) : QString();
}

void TrainingReveal::setChecked(QStringList ids)
{
    if (checked_ == ids)
        return;
    checked_ = std::move(ids);
    emit checkedChanged();
    emit counterChanged();
}

void TrainingReveal::setFocus(const QString& id)
{
    if (focus_ == id)
        return;
    focus_ = id;
    emit focusChanged();
}

void TrainingReveal::userScroll()
{
    if (userScrolled_)
        return;
    userScrolled_ = true;
    emit userScrolledChanged();
}

void TrainingReveal::start()
{
    // Tested before caughtUp_ is set, so a call made without a store does not use up the
    // presentation's one run.
    if (caughtUp_ || !store_ || !scheduler_)
        return;
    caughtUp_ = true;
    const QSet<QString>& done = store_->done();
    const QSet<QString>& unseen = store_->unseen();
    // Only steps that are done can be checked: an unseen id that is not (a hand-edited or
    // half-written store) would end every catch-up early and so replay it at every opening.
    fresh_.clear();
    for (const QXTraining::Step& step : store_->allSteps())
        if (unseen.contains(step.id) && done.contains(step.id))
            fresh_.push_back(step);
    QStringList seen;
    QStringList all;
    for (const QXTraining::Step& step : store_->allSteps()) {
        if (!done.contains(step.id))
            continue;
        all << step.id;
        if (!unseen.contains(step.id))
            seen << step.id;
    }
    if (fresh_.empty()) {
        setChecked(all);
        return;
    }
    // With a, b and c done and only c unseen, a and b show checked at once; c gets its focus after
    // 420 ms and its check 300 ms later.
    setChecked(seen);
    index_ = 0;
    after(kFirstWait, &TrainingReveal::focusNext);
}

void TrainingReveal::stop()
{
    if (pending_ && scheduler_)
        scheduler_->cancel(*pending_);
    pending_.reset();
}

void TrainingReveal::after(std::chrono::milliseconds wait, void (TrainingReveal::*next)())
{
    pending_ = scheduler_->schedule(wait, [this, next] {
        // Cleared before the next step runs, because that step may schedule again and store a new
        // id here; clearing afterwards would lose it and stop() could no longer cancel the timer.
        pending_.reset();
        (this->*next)();
    });
}

bool TrainingReveal::currentStillDone() const
{
    // fresh_ is a copy taken in start(), while the store can change between two timers, so each
    // stage asks again.
    return store_->done().contains(fresh_[index_].id);
}

void TrainingReveal::focusNext()
{
    // Returning without a new timer ends the chain: the remaining steps stay unseen.
    if (!currentStillDone())
        return;
    setFocus(fresh_[index_].id);
    if (!userScrolled_)
        emit scrollRequested(focus_);
    after(kFocusToCheck, &TrainingReveal::checkCurrent);
}

void TrainingReveal::checkCurrent()
{
    if (!currentStillDone())
        return;
    setChecked(checked_ + QStringList{fresh_[index_].id});
    after(kAfterCheck, &TrainingReveal::advance);
}

void TrainingReveal::advance()
{
    ++index_;
    // No extra wait here: the 560 ms after the check have already passed, and the 300 ms before
    // the next check make up the 0.86 s.
    if (index_ < fresh_.size())
        focusNext();
    else
        finish();
}

void TrainingReveal::finish()
{
    setFocus(QString());
    store_->markAllSeen();
}

} // namespace sorv
