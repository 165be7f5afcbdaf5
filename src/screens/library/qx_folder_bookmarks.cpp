/*
 * Turns folders into small JSON links and back, lists the audio files inside them, and keeps the
 * linked folders in settings. Reading a link's path touches no disk, while resolving it stats the
 * folder and may hang on a network mount. The class therefore resolves and lists through
 * offThread: the work gets copies, and the apply step updates folders_ and listing_ back on the
 * main thread.
 */
#include "screens/library/qx_folder_bookmarks.h"

#include "platform/threads/thread_handoff.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QPointer>
#include <QSettings>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <thread>
#include <utility>

namespace sorv {

namespace {

struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
};

std::optional<FileIdentity> folderIdentity(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    return FileIdentity{quint64(st.st_dev), quint64(st.st_ino)};
}

} // namespace

QByteArray makeFolderBookmark(const QString& path)
{
    // The canonical path has symbolic links and ".." resolved, so two routes to one folder store
    // the same path; it is empty when nothing exists there.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty())
        return {};
    const auto identity = folderIdentity(canonical);
    if (!identity)
        return {};
    // The numbers go in as strings because a JSON number is read back as a double, exact only up
    // to 2^53, and an inode may use all 64 bits.
    QJsonObject o{{"path", canonical},
                  {"device", QString::number(identity->device)},
                  {"inode", QString::number(identity->inode)}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Only parses and never asks the file system, so load can call it on the main thread even for an
// unplugged folder.
std::optional<QString> bookmarkPath(const QByteArray& bookmark)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bookmark, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonValue path = doc.object().value("path");
    if (!path.isString() || !QDir::isAbsolutePath(path.toString()))
        return std::nullopt;
    return path.toString();
}

std::optional<ResolvedFolderBookmark> resolveFolderBookmarkChecked(const QByteArray& bookmark)
{
    const auto path = bookmarkPath(bookmark);
    if (!path)
        return std::nullopt;
    const auto identity = folderIdentity(*path);
    if (!identity)
        return std::nullopt;
    // bookmarkPath has already shown that this parses to an object. A missing device or inode
    // reads as an empty string, matches no number and so counts as stale.
    const QJsonObject o = QJsonDocument::fromJson(bookmark).object();
    const bool same = o.value("device").toString() == QString::number(identity->device) &&
        o.value("inode").toString() == QString::number(identity->inode);
    return ResolvedFolderBookmark{*path, !same};
}

std::optional<QString> resolveFolderBookmark(const QByteArray& bookmark)
{
    // A folder replaced by another of the same name is used as found, as a stale link would be.
    const auto resolved = resolveFolderBookmarkChecked(bookmark);
    return resolved ? std::optional(resolved->path) : std::nullopt;
}

// None means the folder could not be reached; an empty list means it was found but gave no audio
// files. requestAudioFiles sets `available` from that difference.
std::optional<QStringList> listLinkedFolder(const QByteArray& bookmark)
{
    const auto folder = resolveFolderBookmark(bookmark);
    if (!folder)
        return std::nullopt;
    return listAudioFiles(*folder);
}

bool isAudioFileName(const QString& name)
{
    static const std::array<QString, 8> kinds{"wav", "aif", "aiff", "mp3", "m4a", "caf", "flac", "aac"};
    // The last dot counts: "take.WAV" has it at 4 and gives "wav", while "take." ends in its dot
    // and is refused.
    const int dot = name.lastIndexOf('.');
    // ".wav" alone is a hidden file without an extension.
    if (dot <= 0 || dot == name.size() - 1)
        return false;
    const QString ext = name.mid(dot + 1).toLower();
    return std::find(kinds.begin(), kinds.end(), ext) != kinds.end();
}

// Case counts, so "B" (66) sorts before "a" (97); a precomposed accented letter equals its letter
// with a combining accent.
bool fileNameLess(const QString& a, const QString& b)
{
    // UTF-16 order differs from scalar order above the surrogates, so compare UCS-4.
    const QList<uint> x = a.normalized(QString::NormalizationForm_C).toUcs4();
    const QList<uint> y = b.normalized(QString::NormalizationForm_C).toUcs4();
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
}

QStringList listAudioFiles(const QString& folder)
{
    QDir dir(folder);
    if (!dir.exists() || !dir.isReadable())
        return {};
    QStringList names;
    for (const QString& name :
         dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted)) {
        if (isAudioFileName(name))
            names.append(name);
    }
    std::sort(names.begin(), names.end(), fileNameLess);
    QStringList paths;
    paths.reserve(names.size());
    for (const QString& name : names)
        paths.append(dir.filePath(name));
    return paths;
}

QXFolderBookmarks::QXFolderBookmarks(QSettings& defaults, QString key, FolderLister lister, QObject* parent)
    : QObject(parent), defaults_(defaults), key_(std::move(key)),
      lister_(lister ? std::move(lister) : FolderLister(listLinkedFolder))
{
    load();
}

QXFolderBookmarks::~QXFolderBookmarks() = default;

// The thread is detached, so the destructor doesn't wait for it. `work` must hold copies and never
// touch this object; `apply` is dropped when the object has gone meanwhile.
template <typename Result>
void QXFolderBookmarks::offThread(std::function<Result()> work,
                                  std::function<void(QXFolderBookmarks&, const Result&)> apply)
{
    QPointer<QXFolderBookmarks> self(this);
    std::thread([self, work = std::move(work), apply = std::move(apply)] {
        Result result = work();
        // Queued to the application object, which outlives this one; `self` is read only there.
        callQueued(QCoreApplication::instance(), [self, apply, result] {
            if (self)
                apply(*self, result);
        });
    }).detach();
}

// Each entry starts as available with a fresh id; checkAvailability corrects the flag once its
// worker answers, so until then an unplugged folder shows as reachable.
void QXFolderBookmarks::load()
{
    const QVariant stored = defaults_.value(key_);
    QList<QXBookmarkFolder> loaded;
    for (const QVariant& value : stored.toList()) {
        if (value.typeId() != QMetaType::QByteArray)
            continue; // one unreadable entry leaves the others listed
        const QByteArray data = value.toByteArray();
        const auto path = bookmarkPath(data);
        if (!path)
            continue;
        loaded.append({QUuid::createUuid(), QFileInfo(*path).fileName(), data, *path, true});
    }
    folders_ = std::move(loaded);
    emit foldersChanged();
    if (!folders_.isEmpty())
        checkAvailability();
}

void QXFolderBookmarks::store()
{
    QVariantList values;
    for (const QXBookmarkFolder& f : folders_)
        values.append(f.bookmark);
    defaults_.setValue(key_, values);
    defaults_.sync();
}

QVariantList QXFolderBookmarks::folderValues() const
{
    QVariantList list;
    for (const QXBookmarkFolder& f : folders_) {
        list.append(QVariantMap{{"id", f.id}, {"name", f.name}, {"path", f.path}, {"available", f.available}});
    }
    return list;
}

void QXFolderBookmarks::add(const QString& path)
{
    const QByteArray bookmark = makeFolderBookmark(path);
    if (bookmark.isEmpty())
        return;
    // Dereferenced unchecked: a non-empty bookmark was just built from an absolute canonical path,
    // which bookmarkPath accepts.
    const QString canonical = *bookmarkPath(bookmark);
    folders_.append({QUuid::createUuid(), QFileInfo(canonical).fileName(), bookmark, canonical, true});
    emit foldersChanged();
    store();
}

void QXFolderBookmarks::remove(const QUuid& id)
{
    const auto removed = folders_.removeIf([&](const QXBookmarkFolder& f) { return f.id == id; });
    if (removed > 0)
        emit foldersChanged();
    store();
}

// Requests are grouped by path, not by id: with two links to one folder, asking for both in a row
// starts one worker, and its answer is emitted for each link.
void QXFolderBookmarks::requestAudioFiles(const QUuid& id)
{
    const auto it =
        std::find_if(folders_.begin(), folders_.end(), [&](const QXBookmarkFolder& f) { return f.id == id; });
    if (it == folders_.end()) {
        emit audioFilesListed(id, {});
        return;
    }
    const QString path = it->path;
    // No signal is sent for this request by itself; the listing already out answers it when it
    // comes back.
    if (listing_.contains(path))
        return;
    listing_.insert(path, std::chrono::steady_clock::now());
    const QByteArray bookmark = it->bookmark;
    // The lister and the bookmark are captured by value, because the link may be removed while the
    // worker still reads the folder.
    offThread<std::optional<QStringList>>(
        [lister = lister_, bookmark] { return lister(bookmark); },
        [path](QXFolderBookmarks& self, const std::optional<QStringList>& files) {
            // Cleared before the signals below, so a receiver can ask for the folder again at
            // once.
            self.listing_.remove(path);
            QList<QUuid> links; // every link to the folder; a receiver may unlink one meanwhile
            bool changed = false;
            for (QXBookmarkFolder& f : self.folders_) {
                if (f.path != path)
                    continue;
                links.append(f.id);
                // exchange stores the new state and returns the old one: a folder that was
                // available and now gives no list compares true with false, which sets `changed`.
                changed |= std::exchange(f.available, files.has_value()) != files.has_value();
            }
            if (changed)
                emit self.foldersChanged();
            for (const QUuid& id : links)
                emit self.audioFilesListed(id, files.value_or(QStringList()));
        });
}

// With the limit of 1.0 s, a listing asked for 0.4 s ago is not stalled and one out for 1.2 s is;
// a path without a listing out never is.
bool QXFolderBookmarks::listingStalled(const QString& path) const
{
    const auto it = listing_.find(path);
    return it != listing_.end() &&
        std::chrono::steady_clock::now() - *it > std::chrono::duration<double>(kStalledListingSeconds);
}

void QXFolderBookmarks::checkAvailability()
{
    QList<QPair<QUuid, QByteArray>> entries;
    for (const QXBookmarkFolder& f : folders_)
        entries.append({f.id, f.bookmark});
    offThread<QHash<QUuid, bool>>(
        [entries] {
            QHash<QUuid, bool> reachable;
            // The lenient resolve is used here, so a folder replaced by another of the same name
            // still counts as reachable.
            for (const auto& [id, bookmark] : entries)
                reachable.insert(id, resolveFolderBookmark(bookmark).has_value());
            return reachable;
        },
        [](QXFolderBookmarks& self, const QHash<QUuid, bool>& reachable) {
            bool changed = false;
            for (QXBookmarkFolder& f : self.folders_) {
                // Matched by id since the list may have changed meanwhile: a folder added after
                // the snapshot has no result and keeps its flag.
                const auto it = reachable.find(f.id);
                if (it != reachable.end() && f.available != *it) {
                    f.available = *it;
                    changed = true;
                }
            }
            if (changed)
                emit self.foldersChanged();
        });
}

} // namespace sorv
