/*
 * Shows one library notice at a time and keeps at most one more waiting. `show` puts a notice up,
 * waits for any save of that sketch in flight, then starts the timer that takes it down. A waiting
 * notice goes up through `flushPending`, which runs on each notice, saving or unsaved change and
 * shows nothing until all its conditions hold.
 */
#include "screens/library/library_notices.h"

#include "kit/scheduler/kit_scheduler.h"
#include "store/sketches/sorv_store.h"
#include "store/sketches/take_saver.h"

#include <QPointer>

namespace sorv {

LibraryNotices::LibraryNotices(SorvStore& store, KitScheduler& scheduler, std::function<bool()> busy, QObject* parent)
    : QObject(parent), store_(store), saver_(store.takeSaver()), scheduler_(scheduler), busy_(std::move(busy))
{
    // A held notice follows the end of a save and the clearing of the failed ones.
    connect(&saver_, &TakeSaver::savingChanged, this, &LibraryNotices::flushPending);
    connect(&saver_, &TakeSaver::unsavedChanged, this, &LibraryNotices::flushPending);
    connect(this, &LibraryNotices::noticeChanged, this, &LibraryNotices::flushPending);
}

LibraryNotices::~LibraryNotices()
{
    cancelTimer();
}

void LibraryNotices::show(const QUuid& id, const QString& label, const QString& kicker)
{
    LibraryNotice next{id, label, kicker};
    // A take-save notice never swallows an import notice: the import line waits its turn.
    if (notice_ && !notice_->isSaved() && next.isSaved())
        pending_ = notice_;
    cancelTimer();
    const std::uint64_t generation = ++generation_;
    setNotice(std::move(next));
    // `setNotice` emits synchronously, so a listener may already have called `show` or `dismiss`.
    if (generation != generation_)
        return; // the change already led to another notice
    if (saver_.flight(id)) {
        QPointer<LibraryNotices> self(this);
        saver_.whenSaved(id, [self, generation, id] {
            if (self)
                self->afterSave(generation, id);
        });
    } else {
        afterSave(generation, id);
    }
}

void LibraryNotices::afterSave(std::uint64_t generation, const QUuid& id)
{
    if (generation != generation_)
        return;
    // A failed save takes its notice down at once, with no timer.
    if (saver_.unsaved().contains(id)) {
        setNotice(std::nullopt);
        return;
    }
    // The callback holds a bare `this`, so the destructor has to cancel it.
    sleep_ = scheduler_.schedule(kShowSeconds, [this, generation] { expire(generation); });
}

void LibraryNotices::expire(std::uint64_t generation)
{
    // Cleared before `setNotice`, whose signal can show the waiting notice and store a new timer
    // here.
    sleep_.reset();
    if (generation == generation_)
        setNotice(std::nullopt);
}

void LibraryNotices::cancelTimer()
{
    // Cancelling also makes a pending `whenSaved` callback stale, since its generation no longer
    // matches.
    ++generation_;
    if (sleep_)
        scheduler_.cancel(*sleep_);
    sleep_.reset();
}

void LibraryNotices::hold(LibraryNotice notice)
{
    pending_ = std::move(notice);
    flushPending();
}

void LibraryNotices::flushPending()
{
    if (!pending_)
        return;
    // A sketch no longer in the store loses its waiting notice.
    if (!store_.find(pending_->id)) {
        pending_.reset();
        return;
    }
    if ((busy_ && busy_()) || notice_ || saver_.saving() || !saver_.unsaved().isEmpty())
        return;
    // Copied because `show` takes references, which emptying `pending_` would invalidate.
    const LibraryNotice next = *pending_;
    pending_.reset();
    show(next.id, next.label, next.kicker);
}

void LibraryNotices::dismiss()
{
    cancelTimer();
    setNotice(std::nullopt);
}

void LibraryNotices::sketchOpened(const QUuid& id)
{
    if (pending_ && pending_->id == id)
        pending_.reset();
}

void LibraryNotices::setNotice(std::optional<LibraryNotice> notice)
{
    if (notice_ == notice)
        return;
    notice_ = std::move(notice);
    emit noticeChanged();
}

} // namespace sorv
