#pragma once

// The kept-video folder: where a finished screen video waits to be shared or discarded, and where
// a capture in progress is written. Names: "<UUID>.<kind>.mp4" with the owner sketch's identity in
// upper case; a capture in progress is the hidden ".<UUID>.capture.mp4". The folder is private
// (0700). Any thread; nothing here keeps state.

#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace sorv {

enum class KeptKind { raw, cropped, saved };

QString keptKindName(KeptKind kind); // "raw", "cropped", "saved"

namespace KeptVideos {

// $XDG_DATA_HOME/Sorv/VideoKept.
QString defaultFolder();

// "<UUID>.<kind>.mp4".
QString fileName(const QUuid& owner, KeptKind kind);

// Creates `folder` (0700) and returns it; when it can't be made, or is a symbolic link, a private
// folder of this process's own under the temporary folder (made once, 0700, with an unguessable
// name).
QString prepare(const QString& folder);

// prepare(folder) + "/" + fileName(owner, kind).
QString path(const QString& folder, const QUuid& owner, KeptKind kind);

// prepare(folder) + "/.<UUID>.capture.mp4": the recorder's file while a capture runs.
QString capturePath(const QString& folder, const QUuid& owner);

// What a name in the folder says. `kind` is the second of its three pieces ("raw", "cropped",
// "saved", "capture" or anything else); none when the name is not "<UUID>.<kind>.mp4" (the
// extension in exact case, a leading "." allowed, empty pieces dropped).
struct Entry {
    QUuid owner;
    QString kind;
};
std::optional<Entry> parse(const QString& name);

// Removes every entry of the folder except those in `keep` (paths). Failures are ignored. The
// folder is neither created nor removed; a folder that is a symbolic link is left alone (nothing
// is deleted through a link).
void clear(const QString& folder, const QStringList& keep = {});

// A second name for `file` (one of the folder's) to hand to the desktop: `name` (a single
// component: the sketch's video file name) in a folder of its own beside the file,
// "<new UUID>.shared". The next launch removes that folder, and the file's own name can go before
// then. None when the folder has no hard links or `name` is no single component.
std::optional<QString> linkForSharing(const QString& file, const QString& name);

// The folder linkForSharing made for `link`.
QString sharedFolder(const QString& link);

// Whether `name` is one of the folders linkForSharing makes.
bool isSharedFolderName(const QString& name);

// Removes a link linkForSharing made, with its folder; a failure is ignored.
void removeLink(const QString& link);

// Removes a file; a failure is ignored.
void remove(const QString& path);

// Renames `from` to `to`, removing a file at `to` first, and flushes the file and the folder to
// the disk. False when the rename failed.
bool moveReplacing(const QString& from, const QString& to);

} // namespace KeptVideos
} // namespace sorv
