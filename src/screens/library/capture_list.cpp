/*
 * Shows the captures waiting in one folder as model rows. A watcher signal or discard() leads to
 * rescan(), which arms a single timer; when it fires, read() lists the folder on the pool and
 * queues the result back to apply(), which swaps the rows on the main thread. Every read takes a
 * new generation number, and apply() accepts only the listing that carries the latest one. Without
 * a folder nothing is watched or read, and the list stays empty.
 */
#include "screens/library/capture_list.h"

#include "kit/scheduler/kit_scheduler.h"
#include "platform/threads/thread_handoff.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>

namespace sorv {

CaptureList::CaptureList(std::optional<QString> folder, KitScheduler& scheduler, QThreadPool& pool, QObject* parent)
    : QAbstractListModel(parent), folder_(std::move(folder)), scheduler_(scheduler), pool_(pool)
{
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &CaptureList::rescan);
    watch();
    read();
}

CaptureList::~CaptureList()
{
    // The scheduled callback holds a bare `this`, so it must not fire once the list is gone.
    if (settle_)
        scheduler_.cancel(*settle_);
}

void CaptureList::watch()
{
    if (!folder_)
        return;
    // The parent tells when the folder itself appears (the plug-in makes it at its first capture).
    const QString parent = QFileInfo(*folder_).absolutePath();
    // The watcher forgets a directory that is removed, so this runs again at each rescan: a folder
    // deleted and made anew is picked up through its parent's signal.
    for (const QString& path : {parent, *folder_}) {
        if (QFileInfo(path).isDir() && !watcher_.directories().contains(path))
            watcher_.addPath(path);
    }
}

void CaptureList::rescan()
{
    watch();
    // The running timer is not pushed back, so a steady stream of changes can't put the read off
    // for ever.
    if (settle_)
        return;
    settle_ = scheduler_.schedule(kSettleSeconds, [this] {
        // Cleared first, so that a change arriving from here on arms a new timer.
        settle_.reset();
        read();
    });
}

void CaptureList::read()
{
    if (!folder_)
        return;
    const std::uint64_t generation = ++generation_;
    // The listing comes back through the application object, which outlives every job; the
    // guard is only read there, on the main thread.
    QPointer<CaptureList> self(this);
    pool_.start(handedOver([self, folder = *folder_, generation] {
        std::vector<CaptureInbox::Pending> next = CaptureInbox::pending(folder);
        callQueued(QCoreApplication::instance(), [self, generation, next = std::move(next)]() mutable {
            if (self)
                self->apply(generation, std::move(next));
        });
    }));
}

void CaptureList::apply(std::uint64_t generation, std::vector<CaptureInbox::Pending> next)
{
    if (generation != generation_ || next == captures_)
        return;
    // Compared before the move below replaces the old rows.
    const bool countMoved = next.size() != captures_.size();
    beginResetModel();
    captures_ = std::move(next);
    endResetModel();
    if (countMoved)
        emit countChanged();
}

void CaptureList::discard(const QString& path)
{
    const auto at = std::find_if(captures_.begin(), captures_.end(), [&](const auto& c) { return c.url == path; });
    if (at != captures_.end()) {
        // A listing still on its way was taken before the file went: it would bring the row back.
        ++generation_;
        CaptureInbox::remove(path);
        const int row = static_cast<int>(at - captures_.begin());
        beginRemoveRows({}, row, row);
        captures_.erase(at);
        endRemoveRows();
        emit countChanged();
    }
    // A path that isn't listed removes no file, but the folder is still read again.
    rescan();
}

std::optional<CaptureInbox::Pending> CaptureList::find(const QString& path) const
{
    for (const auto& capture : captures_) {
        if (capture.url == path)
            return capture;
    }
    return std::nullopt;
}

int CaptureList::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant CaptureList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const auto& capture = captures_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case PathRole:
        return capture.url;
    case NameRole:
        // Only the last suffix is cut: "Take.01.WAV" shows as "take.01".
        return QFileInfo(capture.url).completeBaseName().toLower();
    case DurationTextRole:
        return capture.durationText();
    default:
        return {};
    }
}

QHash<int, QByteArray> CaptureList::roleNames() const
{
    return {{PathRole, "path"}, {NameRole, "name"}, {DurationTextRole, "durationText"}};
}

} // namespace sorv
