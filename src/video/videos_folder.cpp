/*
 * Puts a finished video in a folder in two steps: copyNew() fills and syncs a temporary file
 * there, then save() gives it the first free numbered name. The temporary file lies in the target
 * folder because link() and rename() can't cross file systems. Errors leave copyNew() as errno
 * values, and cannotWrite() sorts them into accessOff or failed.
 */
#include "video/videos_folder.h"

#include "platform/files/safe_name.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace sorv::VideosFolder {

namespace {
// When all 10000 names are taken, the loop in save() runs out and its outcome stays failed.
constexpr int kMaxAttempts = 10000;

bool cannotWrite(int error)
{
    return error == EACCES || error == EPERM || error == EROFS;
}

// Copies `from` into a new file `to` (which must not exist) and syncs it; 0, or the errno.
int copyNew(const QString& from, const QString& to)
{
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errno ? errno : EIO;
    const int out = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) {
        // Read before close(), which may overwrite errno.
        const int e = errno;
        ::close(in);
        return e;
    }
    int failure = 0;
    char buffer[1 << 16];
    while (true) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            failure = errno;
            break;
        }
        // write() may take less than asked: of 65536 bytes it may take 40000, and the next turn
        // sends the other 25536 from buffer + 40000.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer + done, size_t(n - done));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                failure = errno;
                break;
            }
            done += w;
        }
        // The break above leaves only the inner loop.
        if (failure)
            break;
    }
    // Synced before save() gives the file its final name, so a late write error shows up while
    // only the temporary name exists.
    if (!failure && ::fsync(out) != 0)
        failure = errno;
    // close() can report a write error too, but an earlier failure is kept as the cause.
    if (::close(out) != 0 && !failure)
        failure = errno;
    ::close(in);
    return failure;
}
} // namespace

QString location()
{
    const QString fromEnvironment = qEnvironmentVariable("XDG_VIDEOS_DIR");
    if (QDir::isAbsolutePath(fromEnvironment))
        return QDir::cleanPath(fromEnvironment);
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    if (!desktop.isEmpty())
        return desktop;
    return QDir::homePath() + QStringLiteral("/Videos");
}

QString videoFileName(const QString& title, int attempt)
{
    const QString suffix = attempt > 1 ? QStringLiteral(" %1.mp4").arg(attempt) : QStringLiteral(".mp4");
    return titleFileName(title, suffix, QStringLiteral("Sorv video"));
}

VideosFolderSave save(const QString& video, const QString& title, const QString& folder, QString* savedAs)
{
    if (!QDir().mkpath(folder))
        return VideosFolderSave::accessOff;
    // A short name of its own: a title near the length limit must not make it too long.
    const QString part =
        folder + QStringLiteral("/.sorv-") + QUuid::createUuid().toString(QUuid::Id128).left(12) + ".part";
    if (const int e = copyNew(video, part)) {
        QFile::remove(part);
        return cannotWrite(e) ? VideosFolderSave::accessOff : VideosFolderSave::failed;
    }
    VideosFolderSave outcome = VideosFolderSave::failed;
    for (int attempt = 1; attempt <= kMaxAttempts; ++attempt) {
        const QString target = folder + "/" + videoFileName(title, attempt);
        // link() never replaces: a name already taken fails with EEXIST and the next is tried.
        if (::link(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) == 0) {
            outcome = VideosFolderSave::saved;
            if (savedAs)
                *savedAs = target;
            break;
        }
        if (errno == EEXIST)
            continue;
        if (errno == EPERM || errno == EOPNOTSUPP) {
            // A file system without hard links: rename, after checking that the name is free.
            if (QFileInfo::exists(target))
                continue;
            // rename() takes the temporary name away, so this path returns without the removal
            // below. When it fails, its errno decides the outcome.
            if (::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) == 0) {
                if (savedAs)
                    *savedAs = target;
                return VideosFolderSave::saved;
            }
        }
        outcome = cannotWrite(errno) ? VideosFolderSave::accessOff : VideosFolderSave::failed;
        break;
    }
    // After a link both names refer to the same file, so removing this one leaves the saved video;
    // after a failure it clears the copy.
    QFile::remove(part);
    return outcome;
}

} // namespace sorv::VideosFolder
