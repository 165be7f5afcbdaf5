/*
 * Copies, compares and removes files in folders that other processes may change at the same time.
 * A copy opens its source, fills a temporary through the atomic writer, by a clone or piece by
 * piece, and then commits it over the target. The source's modification time is stamped on last,
 * and isCopyOf later relies on that stamp, reading it through regularFileVersion. Both public
 * removal functions go through removeInside and differ only in whether a folder may go.
 */
#include "suite/shared_files.h"

#include "platform/files/atomic_file.h"
#include "platform/files/regular_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace sorv {

namespace {

// The bytes of `in` into the writer's temporary, a piece at a time, asking `turn` before each.
FileStatus copyBytes(RegularFile& in, AtomicFileWriter& writer, const CopyTurn& turn)
{
    std::vector<char> buffer(1 << 20);
    for (;;) {
        // Asked before the read that finds the end too, so a false there still gives up a copy
        // whose bytes are all written.
        if (turn && !turn())
            return FileError::plain("copy given up");
        auto n = in.read(buffer.data(), buffer.size());
        if (!n)
            return n.error();
        if (*n == 0)
            return {};
        if (FileStatus written = writer.write(buffer.data(), *n); !written)
            return written;
    }
}

} // namespace

FileStatus copyFileAtomically(const QString& source, const QString& target, std::int64_t maxBytes,
                              const CopyTurn& turn)
{
    auto in = RegularFile::open(source, maxBytes, RegularFile::Links::refuse);
    if (!in)
        return in.error().wrapped("not copied: " + source.toStdString());
    AtomicFileWriter writer(target);
    // Past the cache: a copy is not read back soon, and its writes then go out at this thread's
    // own disk priority rather than from the kernel's flusher.
    if (FileStatus opened = writer.open(AtomicFileWriter::Caching::direct); !opened)
        return opened;
    // Without a clone the bytes are copied instead; `turn` is asked only on that path.
    if (!writer.cloneFrom(*in, maxBytes))
        if (FileStatus copied = copyBytes(*in, writer, turn); !copied)
            return copied.error().wrapped("not copied: " + source.toStdString());
    FileStatus status = writer.commit();
    if (status) {
        // UTIME_OMIT leaves the access time alone; only the modification time is taken from the
        // source.
        const struct timespec times[2] = {{0, UTIME_OMIT}, in->modified()};
        ::utimensat(AT_FDCWD, QFile::encodeName(target).constData(), times, 0);
    }
    return status;
}

bool isCopyOf(const QString& copy, const QString& source)
{
    const std::optional<FileVersion> a = regularFileVersion(copy), b = regularFileVersion(source);
    // Device and inode are not compared, since a copy is a file of its own and differs there from
    // its source.
    return a && b && a->size == b->size && a->modifiedNs == b->modifiedNs;
}

std::optional<FileVersion> regularFileVersion(const QString& path)
{
    struct stat st {};
    // lstat describes a link itself, so a link fails the S_ISREG test even when it leads to a
    // regular file.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    // Seconds are widened before the multiplication: 5 s and 20 ns become 5,000,000,020.
    return FileVersion{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino), std::int64_t(st.st_size),
                       std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

namespace {

// What removeEntryInside and removeFileInside share; a folder goes only when `foldersToo`.
bool removeInside(const QString& folder, const QString& name, bool foldersToo)
{
    // Checked before the path is built, as a name like "../x" would lead out of `folder`.
    if (!isSingleComponentName(name))
        return false;
    const QString path = folder + QLatin1Char('/') + name;
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0)
        return errno == ENOENT;
    // A link to a folder does not get here, because lstat reports it as a link; it goes to unlink,
    // and the folder behind it stays.
    if (S_ISDIR(st.st_mode))
        return foldersToo && QDir(path).removeRecursively();
    // ENOENT counts as success again: another process may have removed the entry since the lstat.
    return ::unlink(native.constData()) == 0 || errno == ENOENT;
}

} // namespace

bool removeEntryInside(const QString& folder, const QString& name)
{
    return removeInside(folder, name, true);
}

bool removeFileInside(const QString& folder, const QString& name)
{
    return removeInside(folder, name, false);
}

void printFamilyLine(const QString& line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

} // namespace sorv
