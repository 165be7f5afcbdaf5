#pragma once

#include "suite/suite_entry.h"

#include <QObject>
#include <QSettings>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>
#include <vector>

namespace sorv {

// This app's access to the family group that the sibling apps share: the registry of published
// sketches ("registry.json") and the "audio" folder with one file per entry. Sibling apps read
// and write the same files, so every change re-reads the registry first and replaces the file
// atomically. `entries` and the instance operations belong to the main thread; `container` is
// fixed at creation and may be read from any thread.
class PellimarShared : public QObject {
    Q_OBJECT

public:
    // The family group's identifier, as the group folder is named.
    static const QString groupID;

    // The process-wide instance, made on first use (on any thread; it lives on the main thread).
    static PellimarShared& shared();

    // An instance on an explicit container (absent: the group is unavailable). The app uses
    // `shared()`; tests make their own.
    explicit PellimarShared(std::optional<QString> container, QObject* parent = nullptr);

    const std::optional<QString>& container() const { return container_; }
    const std::vector<SuiteEntry>& entries() const { return entries_; }
    // Replaces the list; observers are told.
    void setEntries(std::vector<SuiteEntry> entries);

    void reloadRegistry();
    void saveRegistry();
    void removeApp(const QUuid& id, const QString& tag);
    // removeApp for several entries with one reload and one write.
    void removeApps(const std::vector<QUuid>& ids, const QString& tag);
    // The name an app gives the audio it stages for sketch `id` in the "audio" folder.
    static QString stagedAudioName(const QUuid& id);
    // The entry's audio file in the container's "audio" folder; absent without a container, or
    // when the entry's `wavName` would name anything but a file directly inside that folder.
    std::optional<QString> audioPath(const SuiteEntry& entry) const;
    // The container's "audio" folder (created when missing); absent without a container, or
    // when it is not a real folder.
    std::optional<QString> audioFolder() const;
    // Temporaries in the group's folders are swept when an instance is made: one of the app's own
    // form as soon as no running write holds it (a crash left it), any other once it is older than
    // this (a sibling app may still be writing it).
    static constexpr std::int64_t kStalePartSeconds = 600;

    // True while the registry file exists but could not be read or decoded: saving then would
    // destroy the entries of sibling apps, so saves are refused until a reload succeeds.
    bool registryUnreadable() const { return registryUnreadable_; }
    // Successful writes of "registry.json" by this instance.
    int registryWrites() const { return registryWrites_; }

    // Static utilities of the group.
    static std::optional<QString> containerPath();
    static std::unique_ptr<QSettings> defaults();
    static std::optional<QString> subfolder(const QString& name);
    static bool checkGroup(const QString& appName);
    static void warn(const QString& what);

signals:
    void entriesChanged();

private:
    std::optional<QString> realAudioFolder() const;
    QString registryPath() const;

    std::optional<QString> container_;
    std::vector<SuiteEntry> entries_;
    bool registryUnreadable_ = false;
    int registryWrites_ = 0;
};

} // namespace sorv
