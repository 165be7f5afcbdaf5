#include "screens/library/capture_list.h"

#include "kit/kit_scheduler.h"

#include <QFileInfo>

namespace sorv {

CaptureList::CaptureList(std::optional<QString> folder, KitScheduler& scheduler, QObject* parent)
    : QAbstractListModel(parent), folder_(std::move(folder)), scheduler_(scheduler)
{
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &CaptureList::changed);
    watch();
    rescan();
}

CaptureList::~CaptureList()
{
    if (settle_)
        scheduler_.cancel(*settle_);
}

void CaptureList::watch()
{
    if (!folder_)
        return;
    // The parent tells when the folder itself appears (the plug-in makes it at its first capture).
    const QString parent = QFileInfo(*folder_).absolutePath();
    for (const QString& path : {parent, *folder_}) {
        if (QFileInfo(path).isDir() && !watcher_.directories().contains(path))
            watcher_.addPath(path);
    }
}

void CaptureList::changed()
{
    watch();
    if (settle_)
        return;
    settle_ = scheduler_.schedule(kSettleSeconds, [this] {
        settle_.reset();
        rescan();
    });
}

void CaptureList::rescan()
{
    std::vector<CaptureInbox::Pending> next = folder_ ? CaptureInbox::pending(*folder_) : decltype(next){};
    if (next == captures_)
        return;
    const bool countMoved = next.size() != captures_.size();
    beginResetModel();
    captures_ = std::move(next);
    endResetModel();
    if (countMoved)
        emit countChanged();
}

void CaptureList::discard(const QString& path)
{
    if (find(path))
        CaptureInbox::remove(path);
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
