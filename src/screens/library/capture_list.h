#pragma once

// The captures waiting in the capture inbox, as the library's CAPTURES section lists them. The
// capture folder and its parent are watched, so a capture the plug-in finishes shows up without
// the window losing and regaining focus, also when the folder itself is made after start-up. A
// burst of changes (the plug-in's write and rename; an import's removal and its rescan) is read
// once, kSettleSeconds after its first change. The folder is read on the given pool and the
// listing comes back by a queued call; a listing overtaken by a newer read is dropped. Main
// thread only; time comes from the scheduler.

#include "store/sketches/capture_inbox.h"

#include <QAbstractListModel>
#include <QFileSystemWatcher>
#include <QString>
#include <QThreadPool>

#include <cstdint>
#include <optional>
#include <vector>

namespace sorv {

class KitScheduler;

class CaptureList : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { PathRole = Qt::UserRole + 1, NameRole, DurationTextRole };
    static constexpr double kSettleSeconds = 0.15;

    // `folder`: the capture folder; none when the capture group has no container. `pool`: where
    // the folder is read (the store's file pool); a listing that comes back after the list is gone
    // is dropped. The first read starts at once.
    CaptureList(std::optional<QString> folder, KitScheduler& scheduler, QThreadPool& pool, QObject* parent = nullptr);
    ~CaptureList() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return static_cast<int>(captures_.size()); }
    const std::vector<CaptureInbox::Pending>& captures() const { return captures_; }
    std::optional<CaptureInbox::Pending> find(const QString& path) const;
    const QFileSystemWatcher& watcher() const { return watcher_; }

    // Reads the folder again, with the burst it falls in.
    Q_INVOKABLE void rescan();
    // Removes the capture's file (a failure is ignored) and its row, drops any listing still on
    // its way, and reads the folder again.
    Q_INVOKABLE void discard(const QString& path);

signals:
    void countChanged();

private:
    void watch();
    void read();
    void apply(std::uint64_t generation, std::vector<CaptureInbox::Pending> next);

    std::optional<QString> folder_;
    KitScheduler& scheduler_;
    QThreadPool& pool_;
    QFileSystemWatcher watcher_;
    std::vector<CaptureInbox::Pending> captures_;
    std::optional<quint64> settle_;
    // The latest read started; a listing from an earlier one is stale.
    std::uint64_t generation_ = 0;
};

} // namespace sorv
