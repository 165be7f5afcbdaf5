/*
 * Opens a path for reading only if it leads to a regular file within a size limit, and owns the
 * descriptor until destruction. Type and size are checked on the open descriptor, not the path, so
 * a file swapped in at the path meanwhile can't slip past. Size and modification time are recorded
 * once, at open; later growth is not seen.
 */
#include "platform/files/regular_file.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace sorv {

FileResult<RegularFile> RegularFile::open(const QString& path, std::int64_t maxBytes, Links links)
{
    std::string shown = path.toStdString();
    // O_NOFOLLOW concerns the last part of the path only; links among its directories are still
    // followed.
    const int noFollow = links == Links::refuse ? O_NOFOLLOW : 0;
    // Without O_NONBLOCK, opening a FIFO would wait for a writer before the type check could
    // refuse it.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | noFollow);
    if (fd < 0 && errno == ELOOP && noFollow)
        return FileError::fromErrno(errno, shown + " is a symbolic link, refused");
    if (fd < 0)
        return FileError::fromErrno(errno, "open " + shown);
    // The object owns fd from here, so every early return below closes it.
    RegularFile file(fd, 0, std::move(shown));
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return FileError::fromErrno(errno, "stat " + file.shown_);
    if (!S_ISREG(st.st_mode))
        return FileError::plain(file.shown_ + " is not a regular file, refused");
    if (st.st_size > maxBytes)
        return FileError::fromErrno(EFBIG,
                                    "read " + file.shown_ + " (" + std::to_string(st.st_size) + " bytes, limit " +
                                        std::to_string(maxBytes) + ")");
    file.size_ = st.st_size;
    file.modified_ = st.st_mtim;
    return file;
}

RegularFile::RegularFile(RegularFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_), modified_(other.modified_), shown_(std::move(other.shown_))
{}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept
{
    // Without this test a self-move would close the descriptor it then keeps.
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        size_ = other.size_;
        modified_ = other.modified_;
        shown_ = std::move(other.shown_);
    }
    return *this;
}

RegularFile::~RegularFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

// Uses lstat, so a file opened through a link does not match the link's own path.
bool RegularFile::stillAt(const QString& path) const
{
    struct stat opened {
    }, named{};
    return ::fstat(fd_, &opened) == 0 && ::lstat(QFile::encodeName(path).constData(), &named) == 0 &&
        opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Finds where the last data ends, not the sum of data: with data at 0-4096 and 65536-69632 the
// result is 69632. If the search fails, it falls back to the full size.
std::int64_t RegularFile::heldBytes() const
{
    // The search moves the read position: it is put back after.
    const off_t position = ::lseek(fd_, 0, SEEK_CUR);
    std::int64_t held = 0;
    off_t from = 0;
    while (from < size_) {
        const off_t data = ::lseek(fd_, from, SEEK_DATA);
        if (data < 0) {
            if (errno != ENXIO) // ENXIO: no data past `from`
                held = size_;
            break;
        }
        const off_t hole = ::lseek(fd_, data, SEEK_HOLE);
        if (hole < 0) {
            held = size_;
            break;
        }
        held = hole;
        from = hole;
    }
    if (position >= 0)
        ::lseek(fd_, position, SEEK_SET);
    // A file that grew after opening can have data past size_.
    return std::min(held, size_);
}

// Loops over short reads, so a count below size means the end of the file was reached.
FileResult<std::size_t> RegularFile::read(void* buffer, std::size_t size)
{
    auto* out = static_cast<char*>(buffer);
    std::size_t filled = 0;
    while (filled < size) {
        const ssize_t n = ::read(fd_, out + filled, size - filled);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return FileError::fromErrno(errno, "read " + shown_);
        }
        if (n == 0)
            break;
        filled += static_cast<std::size_t>(n);
    }
    return filled;
}

// Only a hint for the whole file (length 0 means to its end), so failure is ignored.
void RegularFile::readsInOrder()
{
    (void)::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
}

} // namespace sorv
