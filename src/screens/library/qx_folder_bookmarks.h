#pragma once

// The folders linked into the library: each stored as its canonical path with the device and
// inode it had when linked, under one settings key as a list of byte arrays (one small JSON
// object each), in the order added. The bookmark helpers below are the one form of a folder
// link in the app; the family's folder store (user_folder_store.h) keeps the same bookmarks. A
// stored entry that can't be read is left out on its own, never taking the others with it; a
// folder that can't be reached (unplugged, unmounted) stays listed as unavailable instead of
// being forgotten. Listing a folder's audio files and checking whether the folders are
// reachable run on a worker, because a network mount may hang; the results come back queued.
// The free functions run on any thread; QXFolderBookmarks, main thread only.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariant>

#include <chrono>
#include <functional>
#include <optional>

class QSettings;

namespace sorv {

struct QXBookmarkFolder {
    QUuid id; // valid for this run only
    QString name; // the folder's last path component
    QByteArray bookmark; // exactly as stored
    QString path; // the canonical path the bookmark names
    bool available = true; // false once a check found the folder unreachable
    friend bool operator==(const QXBookmarkFolder&, const QXBookmarkFolder&) = default;
};

// The stored form of one link: {"path", "device", "inode"}; empty when `path` is no folder.
QByteArray makeFolderBookmark(const QString& path);
// The path a stored entry names; empty when the entry is not one.
std::optional<QString> bookmarkPath(const QByteArray& bookmark);
// The folder a stored entry names, when it is still there (its current path).
std::optional<QString> resolveFolderBookmark(const QByteArray& bookmark);
// The same, telling whether the folder found there is another one than was linked (its device
// or inode differ: the folder was replaced or the volume remounted elsewhere).
struct ResolvedFolderBookmark {
    QString path;
    bool stale = false;
};
std::optional<ResolvedFolderBookmark> resolveFolderBookmarkChecked(const QByteArray& bookmark);

// The audio files directly in `folder` (hidden ones too; nothing of subfolders), by name in
// the order of their Unicode scalar values after canonical composition, case-sensitive. Empty
// when the folder can't be listed.
QStringList listAudioFiles(const QString& folder);
bool isAudioFileName(const QString& name);
// Ascending by the Unicode scalar values of the NFC forms.
bool fileNameLess(const QString& a, const QString& b);

// Lists the audio files of a linked folder from its stored entry; none when the folder can't be
// reached. Runs on a worker thread.
using FolderLister = std::function<std::optional<QStringList>(const QByteArray& bookmark)>;
std::optional<QStringList> listLinkedFolder(const QByteArray& bookmark);

class QXFolderBookmarks : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList folders READ folderValues NOTIFY foldersChanged)

public:
    // `lister` reads a folder on the worker (tests pass one that hangs); empty for the real one.
    QXFolderBookmarks(QSettings& defaults, QString key, FolderLister lister = {}, QObject* parent = nullptr);
    ~QXFolderBookmarks() override;

    const QList<QXBookmarkFolder>& folders() const { return folders_; }
    // [{id, name, path, available}] for the views.
    QVariantList folderValues() const;

    // Links the folder at `path`; nothing happens when it is no readable folder. No duplicate
    // check: the same folder linked twice is listed twice.
    Q_INVOKABLE void add(const QString& path);
    Q_INVOKABLE void remove(const QUuid& id);
    // Lists the folder's audio files on the worker; `audioFilesListed` brings them back (empty
    // for an unknown id or an unreachable folder) for every link to that folder. While a listing
    // of the folder has not come back (a network mount may hang), the folder is not asked again.
    Q_INVOKABLE void requestAudioFiles(const QUuid& id);
    bool listingInFlight(const QString& path) const { return listing_.contains(path); }
    // A listing of the folder has been out for longer than kStalledListingSeconds: the folder
    // doesn't answer, and anything else asked of it on this thread would hang it.
    bool listingStalled(const QString& path) const;
    static constexpr double kStalledListingSeconds = 1.0;
    // Checks on the worker which folders can be reached; `available` follows.
    Q_INVOKABLE void checkAvailability();

signals:
    void foldersChanged();
    void audioFilesListed(const QUuid& id, const QStringList& paths);

private:
    void load();
    void store();
    // Runs `work` on a thread of its own (a hung mount holds up only that thread, never
    // quitting) and hands its result to `apply` on the main thread while this object lives.
    template <typename Result>
    void offThread(std::function<Result()> work, std::function<void(QXFolderBookmarks&, const Result&)> apply);

    QSettings& defaults_;
    const QString key_;
    QList<QXBookmarkFolder> folders_;
    FolderLister lister_;
    // Folder paths whose listing has not come back, with when it was asked for.
    QHash<QString, std::chrono::steady_clock::time_point> listing_;
};

} // namespace sorv
