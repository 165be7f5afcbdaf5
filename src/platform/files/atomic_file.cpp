#include "platform/files/atomic_file.h"

#include "platform/files/regular_file.h"
#include "platform/files/safe_name.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cstdio> // renameat2
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h> // FICLONE
#include <sys/ioctl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace sorv {
namespace {

std::atomic<FileWriteFunction> g_writeFunction{nullptr};

ssize_t callWrite(int fd, const void* data, std::size_t size)
{
    FileWriteFunction f = g_writeFunction.load(std::memory_order_relaxed);
    return f ? f(fd, data, size) : ::write(fd, data, size);
}

// The boundary direct writes keep for their memory, offsets and lengths: a page satisfies every
// block size a disk reports here.
std::size_t directAlignment()
{
    static const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return page;
}

bool onBoundary(std::uintptr_t value)
{
    return value % directAlignment() == 0;
}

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

// Takes the hold on a temporary just made: true when it is held and still has its name (a sweep
// may have removed it in between). A file system without locks holds nothing, and a sweep there
// finds nothing free either.
bool holdStillNamed(int fd)
{
    int locked = -1;
    do
        locked = ::flock(fd, LOCK_EX);
    while (locked != 0 && errno == EINTR);
    struct stat st {};
    return ::fstat(fd, &st) == 0 && st.st_nlink > 0;
}

// Whether `name` has the form partFilePath gives a temporary: ".<name>.<UUID>.part", the UUID
// upper-case.
bool isOwnPartName(std::string_view name)
{
    constexpr std::string_view kSuffix = ".part";
    constexpr std::size_t kUuid = 36;
    if (name.size() < 1 + 1 + 1 + kUuid + kSuffix.size() || name.front() != '.' || !name.ends_with(kSuffix))
        return false;
    const std::string_view uuid = name.substr(name.size() - kSuffix.size() - kUuid, kUuid);
    if (name[name.size() - kSuffix.size() - kUuid - 1] != '.')
        return false;
    for (std::size_t i = 0; i < kUuid; ++i) {
        const char c = uuid[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

enum class Held { yes, no, unknown };

// Removes the temporary at `path` unless a running write holds it. `unknown` when that can't be
// told (not a regular file, or one that can't be opened or locked); nothing is removed then.
Held removeUnlessHeld(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Held::unknown;
    Held held = Held::unknown;
    struct stat opened {}, named {};
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode)) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            held = Held::no;
            // Removed only while this sweep holds it, and only when the name is still that file's.
            if (::lstat(path.constData(), &named) == 0 && named.st_dev == opened.st_dev &&
                named.st_ino == opened.st_ino)
                ::unlink(path.constData());
        } else if (errno == EWOULDBLOCK) {
            held = Held::yes;
        }
    }
    ::close(fd);
    return held;
}

// sweepPartFiles with a minimum age for what is not provably a finished write's (< 0: none).
void sweep(const QString& folder, std::int64_t minimumAgeSeconds)
{
    const bool shared = minimumAgeSeconds >= 0;
    const std::int64_t cutoff = ::time(nullptr) - std::max<std::int64_t>(minimumAgeSeconds, 0);
    DIR* dir = ::opendir(nativePath(folder).constData());
    if (!dir)
        return;
    const QByteArray base = nativePath(folder) + '/';
    while (dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name.size() < 5 || name.front() != '.' || !name.ends_with(".part"))
            continue;
        const QByteArray path = base + QByteArray(name.data(), static_cast<qsizetype>(name.size()));
        // In a folder of the app's own every temporary is the app's; elsewhere only those of this
        // helper's own form, which a write holds while it runs.
        const Held held = !shared || isOwnPartName(name) ? removeUnlessHeld(path) : Held::unknown;
        if (held != Held::unknown)
            continue;
        struct stat st {};
        if (shared && (::lstat(path.constData(), &st) != 0 || st.st_mtime > cutoff))
            continue;
        ::unlink(path.constData());
    }
    ::closedir(dir);
}

} // namespace

FileStatus syncToDisk(const QString& path)
{
    const int fd = ::open(nativePath(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return FileError::fromErrno(errno, "cannot open " + displayPath(path));
    const bool synced = ::fsync(fd) == 0;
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

FileStatus AtomicFileWriter::fail(FileError error)
{
    discard();
    return error;
}

void AtomicFileWriter::FreeGathered::operator()(char* bytes) const
{
    std::free(bytes);
}

FileStatus AtomicFileWriter::open(Caching caching)
{
    if (fd_ >= 0 || created_)
        return FileError::plain("atomic write of " + displayPath(target_) + " opened twice");
    written_ = 0;
    fileBytes_ = 0;
    writebackStarted_ = 0;
    gatheredBytes_ = 0;
    flushed_ = false;
    direct_ = false;
    // The temporary is held (an exclusive lock on it) from its making until it is renamed or
    // removed, so a sweep can tell it from one a write that ended left. A sweep that took it in
    // the moment before the hold has removed it: a fresh one is made then.
    constexpr int kAttempts = 3;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        partPath_ = partFilePath(target_);
        const int fd = ::open(nativePath(partPath_).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0)
            return FileError::fromErrno(errno, "create " + displayPath(partPath_));
        if (holdStillNamed(fd)) {
            created_ = true;
            fd_ = fd;
            // A file system without direct writes refuses the flag: the cache it is then.
            const int flags = ::fcntl(fd, F_GETFL);
            direct_ = caching == Caching::direct && flags != -1 && ::fcntl(fd, F_SETFL, flags | O_DIRECT) == 0;
            return {};
        }
        ::close(fd);
    }
    return FileError::fromErrno(ENOENT, "create " + displayPath(partPath_) + ": removed as it was made");
}

bool AtomicFileWriter::cloneFrom(const RegularFile& source, std::int64_t maxBytes)
{
    if (fd_ < 0 || fileBytes_ != 0 || gatheredBytes_ != 0 || ::ioctl(fd_, FICLONE, source.fd_) != 0)
        return false;
    struct stat cloned {};
    if (::fstat(fd_, &cloned) != 0 || cloned.st_size > maxBytes) {
        // Emptied again for a plain copy; a temporary that can't be is given up, and the copy's
        // writes then fail.
        if (::ftruncate(fd_, 0) != 0)
            discard();
        return false;
    }
    written_ = fileBytes_ = writebackStarted_ = cloned.st_size;
    return true;
}

FileStatus AtomicFileWriter::write(const void* data, std::size_t size)
{
    if (fd_ < 0)
        return FileError::plain("write to " + displayPath(target_) + " without an open temporary");
    const char* p = static_cast<const char*>(data);
    written_ += static_cast<std::int64_t>(size);
    if (!direct_ && gatheredBytes_ == 0)
        return writeOut(p, size);
    while (size > 0) {
        if (direct_ && gatheredBytes_ == 0 && size >= directAlignment() &&
            onBoundary(reinterpret_cast<std::uintptr_t>(p)) && onBoundary(static_cast<std::uintptr_t>(fileBytes_))) {
            // Straight from the caller's memory, whole pages.
            const std::size_t whole = size - size % directAlignment();
            if (FileStatus s = writeOut(p, whole); !s)
                return s;
            p += whole;
            size -= whole;
            continue;
        }
        if (!gathered_) {
            gathered_.reset(static_cast<char*>(std::aligned_alloc(directAlignment(), kGatherBytes)));
            if (!gathered_)
                return fail(FileError::fromErrno(ENOMEM, "write " + displayPath(partPath_)));
        }
        const std::size_t take = std::min(size, kGatherBytes - gatheredBytes_);
        std::memcpy(gathered_.get() + gatheredBytes_, p, take);
        gatheredBytes_ += take;
        p += take;
        size -= take;
        if (gatheredBytes_ == kGatherBytes || !direct_) {
            if (FileStatus s = writeGathered(!direct_); !s)
                return s;
        }
    }
    return {};
}

FileStatus AtomicFileWriter::writeGathered(bool all)
{
    const std::size_t whole = direct_ ? gatheredBytes_ - gatheredBytes_ % directAlignment() : gatheredBytes_;
    if (FileStatus s = writeOut(gathered_.get(), whole); !s)
        return s;
    const std::size_t rest = gatheredBytes_ - whole;
    std::memmove(gathered_.get(), gathered_.get() + whole, rest);
    gatheredBytes_ = rest;
    if (!all || rest == 0)
        return {};
    leaveDirect();
    gatheredBytes_ = 0;
    return writeOut(gathered_.get(), rest);
}

void AtomicFileWriter::leaveDirect()
{
    if (!direct_)
        return;
    direct_ = false;
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags != -1)
        ::fcntl(fd_, F_SETFL, flags & ~O_DIRECT);
}

FileStatus AtomicFileWriter::writeOut(const char* data, std::size_t size)
{
    while (size > 0) {
        ssize_t n = callWrite(fd_, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EINVAL && direct_) {
                // The disk wants another boundary than a page: the rest goes through the cache.
                leaveDirect();
                continue;
            }
            return fail(FileError::fromErrno(errno, "write " + displayPath(partPath_)));
        }
        if (n == 0)
            return fail(FileError::fromErrno(EIO, "write " + displayPath(partPath_)));
        data += n;
        size -= static_cast<std::size_t>(n);
        fileBytes_ += n;
        // A short direct write leaves the rest off its boundary: that goes through the cache.
        if (size > 0 && direct_ && !onBoundary(static_cast<std::uintptr_t>(fileBytes_)))
            leaveDirect();
    }
    if (!direct_ && fileBytes_ - writebackStarted_ >= kWritebackStep) {
        // Only a hint: a failure here shows again in the flush, which is what reports it.
        ::sync_file_range(fd_, writebackStarted_, fileBytes_ - writebackStarted_, SYNC_FILE_RANGE_WRITE);
        writebackStarted_ = fileBytes_;
    }
    return {};
}

FileStatus AtomicFileWriter::flush()
{
    if (flushed_)
        return {};
    if (fd_ < 0)
        return FileError::plain("flush of " + displayPath(target_) + " without an open temporary");
    if (gatheredBytes_ > 0) {
        if (FileStatus s = writeGathered(true); !s)
            return s;
    }
    if (::fsync(fd_) != 0)
        return fail(FileError::fromErrno(errno, "flush " + displayPath(partPath_)));
    // Still open, and so still held, until commit has renamed it.
    flushed_ = true;
    return {};
}

FileStatus AtomicFileWriter::commit(Existing existing)
{
    if (fd_ < 0)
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
    created_ = false;
    flushed_ = false;
    // Flushed already: closing can lose nothing more. The hold ends here.
    ::close(std::exchange(fd_, -1));
    syncFolder(folderOf(target_));
    return {};
}

void AtomicFileWriter::datedNoEarlierThan(const AtomicFileWriter& source)
{
    struct stat mine {}, theirs{};
    if (fd_ < 0 || source.fd_ < 0 || ::fstat(fd_, &mine) != 0 || ::fstat(source.fd_, &theirs) != 0)
        return;
    const bool earlier = mine.st_mtim.tv_sec < theirs.st_mtim.tv_sec ||
        (mine.st_mtim.tv_sec == theirs.st_mtim.tv_sec && mine.st_mtim.tv_nsec < theirs.st_mtim.tv_nsec);
    if (!earlier)
        return;
    const struct timespec times[2] = {{0, UTIME_OMIT}, theirs.st_mtim};
    ::futimens(fd_, times);
}

void AtomicFileWriter::discard()
{
    // Removed while still held, so no sweep ever sees it free.
    if (created_) {
        ::unlink(nativePath(partPath_).constData());
        created_ = false;
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    flushed_ = false;
    direct_ = false;
    gathered_.reset();
    gatheredBytes_ = 0;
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
    sweep(folder, -1);
}

void sweepPartFiles(const QString& folder, std::int64_t minimumAgeSeconds)
{
    sweep(folder, std::max<std::int64_t>(minimumAgeSeconds, 0));
}

FileResult<QByteArray> readWholeFile(const QString& path, std::int64_t maxBytes, RegularFile::Links links)
{
    auto file = RegularFile::open(path, maxBytes, links);
    if (!file)
        return file.error();
    QByteArray bytes;
    bytes.resize(static_cast<qsizetype>(file->size()));
    auto filled = file->read(bytes.data(), static_cast<std::size_t>(bytes.size()));
    if (!filled)
        return filled.error();
    bytes.truncate(static_cast<qsizetype>(*filled)); // the file shrank while we read it
    return bytes;
}

} // namespace sorv
