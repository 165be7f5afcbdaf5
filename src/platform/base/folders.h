#pragma once

#include "platform/files/file_error.h"

#include <QString>

namespace sorv {

// Where Sorv keeps its files. Every folder can be redirected through the environment so tests
// and CI run in temporary folders and never touch the user's home.
enum class AppGroup {
    family, // shared by the family's apps: registry, shared audio, defaults suite
    capture, // hand-off from the capture plug-in: "sorv-captures"
    vindle, // the sibling app's group: its "inbox"
};

namespace Folders {

// $XDG_DATA_HOME, or ~/.local/share when unset or not absolute.
QString dataHome();

// The user's Documents folder (XDG), with "Sorv" appended: the store root.
// SORV_DOCUMENTS_DIR overrides the Documents folder itself.
QString documents();
QString storeRoot();

// The environment variable that overrides a group's folder, and the folder's name under dataHome().
const char* groupEnvironmentVariable(AppGroup group);
QString groupFolderName(AppGroup group);

// Where the group's container folder is: the override's path, else dataHome()/<name>.
QString groupContainerPath(AppGroup group);
// The group's container folder, created (0700) when missing. Empty when it can't be created.
QString groupContainer(AppGroup group);

// Creates `path` and its parents with mode 0700 for folders created here. True when it exists after.
// A folder the app owns is never a symbolic link: when `path` itself is one, it is refused (false,
// and the event log says so), so nothing the app writes or deletes there lands somewhere else.
// Its parents may be links (a home folder moved to another disk).
bool ensurePrivateFolder(const QString& path);

// Whether the app can make files in `folder` (made first when missing): a file is made there and
// removed again, so a read-only file system, a folder the user may not write and a path through a
// file each answer with their errno.
FileStatus checkWritable(const QString& folder);

// True when `path` itself is a symbolic link (it is not followed).
bool isLink(const QString& path);

// True when `path` is a folder the app may act in: a folder that is not a symbolic link. A link is
// reported in the event log as refused.
bool isOwnedFolder(const QString& path);

// A private folder of this process's own under the temporary folder, for what has no place of
// its own (made on first use, 0700, "sorv-<pid>-" and an unguessable ending; never a fixed name in
// /tmp). Empty when it can't be made.
QString processPrivateFolder();

// The user's runtime folder (userRuntimeFolder in platform/base/runtime_folder.h, which says where);
// this process's private folder when not even its fallback can be made.
QString runtimeFolder();

// This process's own folder in the runtime folder, for files it hands to other programs for a
// while (a loop's audio to share): named as processPrivateFolder's, made on first use, 0700. The
// private temporary folder when the runtime folder can't hold it.
QString processRuntimeFolder();

// This process's folders above, removed with what they hold (at quit); a later use makes them anew.
// processPrivateFolder, processRuntimeFolder and this may be called from any thread.
void removeProcessFolders();

// The folders above that processes of this user left when they ended without removing them (a
// crash, a kill): those of a process that no longer runs are removed. A folder counts as one only
// with the proof each is made with (a marker file in it naming its process) and when it is a real
// folder of this user's; a name alone proves nothing, since the temporary and runtime folders are
// shared by all of the user's programs. How many were removed.
int sweepLeftoverProcessFolders();

} // namespace Folders
} // namespace sorv
