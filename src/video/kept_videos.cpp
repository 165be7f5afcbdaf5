/*
 * Builds, reads back and clears the file names of one private folder, and shares or moves the
 * files in it. The path builders go through prepare(), so asking for a path can create the folder,
 * and the answer may lie in the process's own fallback folder. Deleting a folder's contents is
 * guarded by an ownership check, and by a name check for shared folders.
 */
#include "video/kept_videos.h"

#include "platform/files/atomic_file.h"
#include "platform/base/folders.h"
#include "platform/files/json_coding.h"
#include "platform/files/safe_name.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace sorv {

QString keptKindName(KeptKind kind)
{
    switch (kind) {
    case KeptKind::raw:
        return QStringLiteral("raw");
    case KeptKind::cropped:
        return QStringLiteral("cropped");
    case KeptKind::saved:
        return QStringLiteral("saved");
    }
    return {};
}

namespace KeptVideos {


QString defaultFolder()
{
    return Folders::dataHome() + QStringLiteral("/Sorv/VideoKept");
}

QString fileName(const QUuid& owner, KeptKind kind)
{
    return uuidText(owner) + "." + keptKindName(kind) + QStringLiteral(".mp4");
}

QString prepare(const QString& folder)
{
    if (!folder.isEmpty() && Folders::ensurePrivateFolder(folder))
        return folder;
    // The fallback: never a fixed name in /tmp.
    const QString own = Folders::processPrivateFolder();
    if (own.isEmpty() || !Folders::ensurePrivateFolder(own + QStringLiteral("/VideoKept")))
        return own;
    return own + QStringLiteral("/VideoKept");
}

QString path(const QString& folder, const QUuid& owner, KeptKind kind)
{
    return prepare(folder) + "/" + fileName(owner, kind);
}

QString capturePath(const QString& folder, const QUuid& owner)
{
    return prepare(folder) + "/." + uuidText(owner) + QStringLiteral(".capture.mp4");
}

std::optional<Entry> parse(const QString& name)
{
    if (!name.endsWith(QStringLiteral(".mp4")))
        return std::nullopt;
    // Dropping empty pieces lets the hidden capture name through: ".<UUID>.capture.mp4" splits
    // into an empty piece, the UUID, "capture" and "mp4", and three remain.
    const QStringList pieces = name.split('.', Qt::SkipEmptyParts);
    if (pieces.size() != 3)
        return std::nullopt;
    // Only the canonical 36-character text, either case (no braces, no other forms).
    const QString& id = pieces[0];
    if (id.size() != 36)
        return std::nullopt;
    const QUuid owner = QUuid::fromString(id);
    if (owner.isNull())
        return std::nullopt;
    return Entry{owner, pieces[1]};
}

void clear(const QString& folder, const QStringList& keep)
{
    if (!Folders::isOwnedFolder(folder))
        return;
    QStringList kept;
    // Made absolute to match the entries compared below, so a relative path in `keep` still
    // protects its file.
    for (const QString& path : keep)
        kept.append(QFileInfo(path).absoluteFilePath());
    QDir dir(folder);
    // Hidden takes in captures in progress, whose names start with a dot; a caller that wants one
    // to survive lists it in `keep`.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (kept.contains(entry.absoluteFilePath()))
            continue;
        // isDir() follows links, so a link to a folder is singled out and only the link itself is
        // removed, not what it points to.
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.absoluteFilePath()).removeRecursively();
        else
            QFile::remove(entry.absoluteFilePath());
    }
}

namespace {

const QString kSharedSuffix = QStringLiteral(".shared");

} // namespace

std::optional<QString> linkForSharing(const QString& file, const QString& name)
{
    const QFileInfo info(file);
    const QString folder = info.absolutePath() + QLatin1Char('/') + uuidText(QUuid::createUuid()) + kSharedSuffix;
    // The name is checked before the folder is made, so a refused name leaves nothing on disk.
    const std::optional<QString> link = childPath(folder, name);
    if (!link || !Folders::ensurePrivateFolder(folder))
        return std::nullopt;
    // A hard link shares the file's data without copying it, and the data stays until both names
    // are gone.
    if (::link(QFile::encodeName(info.absoluteFilePath()).constData(), QFile::encodeName(*link).constData()) != 0) {
        QDir(folder).removeRecursively();
        return std::nullopt;
    }
    (void)syncToDisk(folder);
    (void)syncToDisk(info.absolutePath());
    return link;
}

QString sharedFolder(const QString& link)
{
    return QFileInfo(link).absolutePath();
}

bool isSharedFolderName(const QString& name)
{
    return name.endsWith(kSharedSuffix) && !QUuid::fromString(name.chopped(kSharedSuffix.size())).isNull();
}

void removeLink(const QString& link)
{
    const QString folder = sharedFolder(link);
    // Guards the recursive removal: given a kept video's own path, the parent lacks the ".shared"
    // ending and nothing is deleted.
    if (isSharedFolderName(QFileInfo(folder).fileName()) && Folders::isOwnedFolder(folder))
        QDir(folder).removeRecursively();
}

void remove(const QString& path)
{
    if (!path.isEmpty())
        QFile::remove(path);
}

bool moveReplacing(const QString& from, const QString& to)
{
    // What FFmpeg wrote reaches the disk before its name changes, so a crash can't leave an empty
    // file under the kept name once its source is gone. A failed flush doesn't stop the move.
    (void)syncToDisk(from);
    // Must come before the removal below, which would otherwise delete the very file being kept.
    if (from == to)
        return true;
    // QFile::rename won't overwrite an existing file, so the target is cleared first.
    QFile::remove(to);
    if (!QFile::rename(from, to))
        return false;
    (void)syncToDisk(to); // a copy, where the rename crossed file systems
    (void)syncToDisk(QFileInfo(to).absolutePath());
    return true;
}

} // namespace KeptVideos
} // namespace sorv
