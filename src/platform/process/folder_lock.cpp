#include "platform/process/folder_lock.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <utility>

namespace sorv {

namespace {

// An exclusive hold on `fd` without waiting; the error names `path`.
std::optional<FileError> hold(int fd, const std::string& path)
{
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return std::nullopt;
    return FileError::fromErrno(errno, "cannot lock " + path);
}

} // namespace

FileResult<FolderLock> FolderLock::acquire(const QString& folder)
{
    QDir().mkpath(folder);
    // The folder itself is held first: that works whatever stands at the lock file's name and on a
    // read-only disk, so no lock file the app can't use lets a second process in.
    const std::string folderShown = folder.toStdString();
    const int folderFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return FileError::fromErrno(errno, "cannot open " + folderShown);
    FolderLock lock(folderFd, -1);
    if (auto error = hold(folderFd, folderShown))
        return *error;
    // The lock file too, which holders that know only it look for.
    const QByteArray path = QFile::encodeName(QDir(folder).filePath(QLatin1String(kFileName)));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        lock.fileError_ = FileError::fromErrno(errno, "cannot open " + path.toStdString());
        return lock;
    }
    lock.fd_ = fd;
    if (auto error = hold(fd, path.toStdString()); error && error->code == EWOULDBLOCK)
        return *error;
    else if (error)
        lock.fileError_ = *error;
    return lock;
}

FolderLock::FolderLock(FolderLock&& other) noexcept
    : folderFd_(std::exchange(other.folderFd_, -1)), fd_(std::exchange(other.fd_, -1)),
      fileError_(std::move(other.fileError_))
{}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept
{
    if (this != &other) {
        release();
        folderFd_ = std::exchange(other.folderFd_, -1);
        fd_ = std::exchange(other.fd_, -1);
        fileError_ = std::move(other.fileError_);
    }
    return *this;
}

FolderLock::~FolderLock()
{
    release();
}

void FolderLock::release()
{
    for (int* fd : {&fd_, &folderFd_}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

} // namespace sorv
