/*
 * Holds a folder through an open, locked descriptor: the object owning it holds the lock, and
 * closing it lets go. The lock file itself stays on disk, since only the lock on it counts.
 */
#include "platform/folder_lock.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <utility>

namespace sorv {

FileResult<FolderLock> FolderLock::acquire(const QString& folder)
{
    // The result is not looked at: a folder that could not be made shows up as the open's error
    // below.
    QDir().mkpath(folder);
    const QByteArray path = QFile::encodeName(QDir(folder).filePath(QLatin1String(kFileName)));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0)
        return FileError::fromErrno(errno, "cannot open " + path.toStdString());
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Kept before close(), which may overwrite errno.
        const int err = errno;
        ::close(fd);
        return FileError::fromErrno(err, "cannot lock " + path.toStdString());
    }
    return FolderLock(fd);
}

// The source is left with -1, so one descriptor is never closed twice.
FolderLock::FolderLock(FolderLock&& other) noexcept : fd_(std::exchange(other.fd_, -1))
{}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

FolderLock::~FolderLock()
{
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace sorv
