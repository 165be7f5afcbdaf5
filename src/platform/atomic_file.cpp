/*
 * Replaces a file in one step, so a reader finds either the old content or the whole new one.
 * AtomicFileWriter writes to a hidden temporary beside the target, flushes it, renames it over the
 * target and then syncs the folder. The order is open(), write() as often as needed, then
 * commit(); a failed step or a dropped writer removes the temporary and leaves the target alone.
 * Temporaries left by a crash are found again by their name pattern in sweepPartFiles().
 */
#include "platform/atomic_file.h"

#include "platform/regular_file.h"
#include "platform/safe_name.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio> // renameat2
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorv {
namespace {

// Null means the real write(). Relaxed order is enough, as no other data is published through the
// pointer.
std::atomic<FileWriteFunction> g_writeFunction{nullptr};

ssize_t callWrite(int fd, const void* data, std::size_t size)
{
    // Loaded once, so the test and the call see the same pointer even if it is changed in between.
    FileWriteFunction f = g_writeFunction.load(std::memory_order_relaxed);
    return f ? f(fd, data, size) : ::write(fd, data, size);
}

// The result must outlive any pointer taken from it: constData() on the temporary holds only to
// the end of the full expression.
QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(path);
}

std::string displayPath(const QString& path)
{
    return path.toStdString();
}

QString folderOf(const QString& target)
{
    return QFileInfo(target).absolutePath();
}

// Flushes a folder's entries so a rename inside it survives a crash. Some file systems refuse
// fsync on folders; the rename itself has already happened, so that is not a failure.
void syncFolder(const QString& folder)
{
    (void)syncToDisk(folder);
}

} // namespace

FileStatus syncToDisk(const QString& path)
{
    // Read-only opening works for folders as well as files, and fsync needs no write access.
    const int fd = ::open(nativePath(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return FileError::fromErrno(errno, "cannot open " + displayPath(path));
    const bool synced = ::fsync(fd) == 0;
    // Saved before close(), which may overwrite errno.
    const int err = errno;
    ::close(fd);
    if (!synced)
        return FileError::fromErrno(err, "fsync " + displayPath(path));
    return {};
}

void setFileWriteFunctionForTesting(FileWriteFunction function)
{
    g_writeFunction.store(function, std::memory_order_relaxed);
}

// For "/a/take.wav" this gives "/a/.take.wav.<UUID>.part". Sharing the target's folder keeps the
// rename on one file system, and the new UUID keeps two writers of one target apart.
// sweepPartFiles() matches the leading dot and ".part", so change them together.
QString partFilePath(const QString& target)
{
    const QFileInfo info(target);
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // A target whose name (nearly) fills the folder's limit lends its temporary only the start of
    // that name: the temporary must fit the same limit.
    return info.absolutePath() + QLatin1Char('/') +
        boundedFileName(QLatin1Char('.') + info.fileName(), QLatin1Char('.') + uuid + QStringLiteral(".part"));
}

AtomicFileWriter::AtomicFileWriter(QString target) : target_(std::move(target))
{}

AtomicFileWriter::~AtomicFileWriter()
{
    discard();
}

// The caller builds the error from errno before this runs, so the close and unlink in discard()
// cannot disturb it.
FileStatus AtomicFileWriter::fail(FileError error)
{
    discard();
    return error;
}

FileStatus AtomicFileWriter::open()
{
    // created_ stays set after flush(), so reopening is refused until commit() or discard() has
    // finished with the temporary.
    if (fd_ >= 0 || created_)
        return FileError::plain("atomic write of " + displayPath(target_) + " opened twice");
    partPath_ = partFilePath(target_);
    written_ = 0;
    writebackStarted_ = 0;
    flushed_ = false;
    int fd = ::open(nativePath(partPath_).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return FileError::fromErrno(errno, "create " + displayPath(partPath_));
    created_ = true;
    fd_ = fd;
    return {};
}

FileStatus AtomicFileWriter::write(const void* data, std::size_t size)
{
    if (fd_ < 0)
        return FileError::plain("write to " + displayPath(target_) + " without an open temporary");
    const char* p = static_cast<const char*>(data);
    // A write may take fewer bytes than asked: with 10 given and 4 taken, the next round offers
    // the remaining 6 from p + 4.
    while (size > 0) {
        ssize_t n = callWrite(fd_, p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(FileError::fromErrno(errno, "write " + displayPath(partPath_)));
        }
        // Zero bytes taken would repeat this loop forever, and errno is not set for it, so EIO
        // stands in.
        if (n == 0)
            return fail(FileError::fromErrno(EIO, "write " + displayPath(partPath_)));
        p += n;
        size -= static_cast<std::size_t>(n);
        written_ += n;
    }
    // Starting writeback in steps leaves less for the final fsync to wait for.
    if (written_ - writebackStarted_ >= kWritebackStep) {
        // Only a hint: a failure here shows again in the flush, which is what reports it.
        ::sync_file_range(fd_, writebackStarted_, written_ - writebackStarted_, SYNC_FILE_RANGE_WRITE);
        writebackStarted_ = written_;
    }
    return {};
}

FileStatus AtomicFileWriter::flush()
{
    if (flushed_)
        return {};
    if (fd_ < 0)
        return FileError::plain("flush of " + displayPath(target_) + " without an open temporary");
    if (::fsync(fd_) != 0)
        return fail(FileError::fromErrno(errno, "flush " + displayPath(partPath_)));
    // fd_ is cleared before close() because Linux releases the descriptor even when close()
    // reports an error; discard() must not close that number again.
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0)
        return fail(FileError::fromErrno(errno, "close " + displayPath(partPath_)));
    flushed_ = true;
    return {};
}

FileStatus AtomicFileWriter::commit(Existing existing)
{
    if (fd_ < 0 && !flushed_)
        return FileError::plain("commit of " + displayPath(target_) + " without an open temporary");
    if (FileStatus flushed = flush(); !flushed)
        return flushed;
    const QByteArray part = nativePath(partPath_);
    const QByteArray target = nativePath(target_);
    int moved = -1;
    if (existing == Existing::keep) {
        moved = ::renameat2(AT_FDCWD, part.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE);
        // A file system that can't promise it is asked the plain way.
        if (moved != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // lstat() does not follow links, so even a dangling link counts as existing. EEXIST
            // then takes the common failure path below, since moved is still -1.
            struct stat there {};
            if (::lstat(target.constData(), &there) == 0)
                errno = EEXIST;
            else
                moved = ::rename(part.constData(), target.constData());
        }
    } else {
        moved = ::rename(part.constData(), target.constData());
    }
    if (moved != 0) {
        const int err = errno != 0 ? errno : EIO;
        return fail(FileError::fromErrno(err, "rename " + displayPath(partPath_) + " to " + displayPath(target_)));
    }
    // The temporary's name is gone after the rename; with created_ cleared, the destructor has
    // nothing to unlink.
    created_ = false;
    flushed_ = false;
    syncFolder(folderOf(target_));
    return {};
}

// Each part is guarded by its own state, so repeated calls, or one after commit(), do nothing.
void AtomicFileWriter::discard()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (created_) {
        ::unlink(nativePath(partPath_).constData());
        created_ = false;
    }
    flushed_ = false;
}

FileStatus writeFileAtomically(const QString& target, const void* data, std::size_t size)
{
    AtomicFileWriter writer(target);
    if (FileStatus s = writer.open(); !s)
        return s;
    if (FileStatus s = writer.write(data, size); !s)
        return s;
    return writer.commit();
}

FileStatus writeFileAtomically(const QString& target, const QByteArray& bytes)
{
    return writeFileAtomically(target, bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

FileStatus writeFileAtomically(const QString& target, std::string_view bytes)
{
    return writeFileAtomically(target, bytes.data(), bytes.size());
}

void sweepPartFiles(const QString& folder)
{
    sweepPartFiles(folder, -1);
}

void sweepPartFiles(const QString& folder, std::int64_t minimumAgeSeconds)
{
    // With the time at 1000 and an age of 60 the cutoff is 940: a file modified at 940 goes, one
    // at 941 stays. A negative age skips the time test altogether.
    const std::int64_t cutoff = minimumAgeSeconds < 0 ? INT64_MAX : ::time(nullptr) - minimumAgeSeconds;
    DIR* dir = ::opendir(nativePath(folder).constData());
    if (!dir)
        return;
    const QByteArray base = nativePath(folder) + '/';
    while (dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name.size() < 5 || name.front() != '.' || !name.ends_with(".part"))
            continue;
        const QByteArray path = base + QByteArray(name.data(), static_cast<qsizetype>(name.size()));
        struct stat st {};
        if (minimumAgeSeconds >= 0 && (::lstat(path.constData(), &st) != 0 || st.st_mtime > cutoff))
            continue;
        ::unlink(path.constData());
    }
    ::closedir(dir);
}

FileResult<QByteArray> readWholeFile(const QString& path, std::int64_t maxBytes, RegularFile::Links links)
{
    auto file = RegularFile::open(path, maxBytes, links);
    if (!file)
        return file.error();
    QByteArray bytes;
    // Sized once from the opened file, so bytes appended afterwards are not read.
    bytes.resize(static_cast<qsizetype>(file->size()));
    auto filled = file->read(bytes.data(), static_cast<std::size_t>(bytes.size()));
    if (!filled)
        return filled.error();
    bytes.truncate(static_cast<qsizetype>(*filled)); // the file shrank while we read it
    return bytes;
}

} // namespace sorv
