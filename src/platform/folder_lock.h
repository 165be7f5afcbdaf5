#pragma once

// One process at a time in a folder: an exclusive `flock` on a lock file inside it, held while
// the FolderLock lives and let go by the system when its process ends, crashes included. The
// running app holds its store's, so a second process never writes the same sketches.
// Not shared between threads; another process's hold is what it keeps out.

#include "platform/file_error.h"

#include <QString>

namespace sorv {

class FolderLock {
public:
    static constexpr const char* kFileName = ".sorv.lock";

    // Takes the hold on `folder` (made first when missing) without waiting: EWOULDBLOCK when
    // another holder has it; the lock file is never reached through a link.
    static FileResult<FolderLock> acquire(const QString& folder);

    FolderLock(FolderLock&& other) noexcept;
    FolderLock& operator=(FolderLock&& other) noexcept;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock();

private:
    explicit FolderLock(int fd) : fd_(fd) {}

    int fd_ = -1;
};

} // namespace sorv
