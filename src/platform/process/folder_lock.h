#pragma once

// One process at a time in a folder: an exclusive `flock` on the folder itself and on a lock file
// inside it, held while the FolderLock lives and let go by the system when its process ends,
// crashes included. The running app holds its store's, so a second process never writes the same
// sketches. The folder's own hold works whatever stands at the lock file's name (a folder, a link)
// and on a read-only disk; the lock file's is for holders that know only it.
// Not shared between threads; another process's hold is what it keeps out.

#include "platform/files/file_error.h"

#include <QString>

#include <optional>

namespace sorv {

class FolderLock {
public:
    static constexpr const char* kFileName = ".sorv.lock";

    // Takes the hold on `folder` (made first when missing) without waiting: EWOULDBLOCK when
    // another holder has the folder or its lock file; an error when the folder can't be opened.
    // The lock file is never reached through a link: when it can't be used, the folder's hold
    // alone is kept and fileError() says why.
    static FileResult<FolderLock> acquire(const QString& folder);
    const std::optional<FileError>& fileError() const { return fileError_; }

    FolderLock(FolderLock&& other) noexcept;
    FolderLock& operator=(FolderLock&& other) noexcept;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock();

private:
    FolderLock(int folderFd, int fd) : folderFd_(folderFd), fd_(fd) {}
    void release();

    int folderFd_ = -1;
    int fd_ = -1;
    std::optional<FileError> fileError_;
};

} // namespace sorv
