#pragma once

// File helpers for the family group's folders, which sibling apps write too: names read from
// shared files are checked before they become paths, copies land whole or not at all, and
// removals never reach outside the folder they were meant for.

#include "platform/files/file_error.h"
#include "platform/files/safe_name.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>

namespace sorv {

// Copies `source` to `target` through a hidden temporary in the target's folder that is renamed
// over the target, so readers never see a half-copied file and a failed copy keeps the old one.
// Only a regular file of at most `maxBytes` bytes is copied, never one reached through a
// symbolic link (a link to a device or to a file outside, or a file grown past what its owner
// could have written, fails the copy). The copy carries the source's
// modification time as it was when the copy read it, so a later look can tell whether the copy
// still holds the source's current version (`isCopyOf`). Where the file system offers it the
// copy is a copy-on-write clone (no bytes read or written); elsewhere the bytes go through, past
// the page cache, a piece at a time, and `turn` (when set) is asked before each piece: it may
// wait, and false gives the copy up (the target then stays as it was).
using CopyTurn = std::function<bool()>;
FileStatus copyFileAtomically(const QString& source, const QString& target,
                              std::int64_t maxBytes = std::numeric_limits<std::int64_t>::max(),
                              const CopyTurn& turn = {});

// True when `copy` was made by copyFileAtomically from `source` as it is now (both regular files,
// neither a link, of the same size and modification time).
bool isCopyOf(const QString& copy, const QString& source);

// One version of a file: which file a path names (its device and inode) and its size and
// modification time. The same version is the same file, unchanged since.
struct FileVersion {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    bool operator==(const FileVersion&) const = default;
};
// The version of the regular file at `path` (a link is not followed); none when there is none.
std::optional<FileVersion> regularFileVersion(const QString& path);

// Removes the entry `name` of `folder` (a file, a symbolic link, or a folder with its contents).
// Does nothing when `name` is not a single path component. A symbolic link is removed itself,
// never followed. True when nothing of that name is left.
bool removeEntryInside(const QString& folder, const QString& name);
// The same for anything but a folder, which is left as it is (false).
bool removeFileInside(const QString& folder, const QString& name);

// Prints one diagnostic line of the family modules to standard output.
void printFamilyLine(const QString& line);

} // namespace sorv
