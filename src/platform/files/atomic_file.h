#pragma once

// All-or-nothing file writes. The files the app saves itself go through here: the bytes go to a
// hidden temporary ".<name>.<UUID>.part" in the target's own folder, which is flushed to the
// disk and renamed over the target (so the rename never crosses file systems), and then the
// folder is flushed. A reader sees the old complete file or the new complete file, never a
// mixture. An interrupted write leaves only a hidden ".part" file, which `sweepPartFiles`
// removes; a write holds its temporary (an exclusive flock) from its making until it is renamed
// or removed, so a sweep never takes one a running write still needs, in this process or another. Failures carry the errno (see platform/files/file_error.h, `isDiskFull`). The few files
// written another way (FFmpeg's, the copy into the Videos folder, the settings' INI files) are
// named in docs/architecture.md; those that keep a user's data are flushed with `syncToDisk`
// or their own fsync.
//
// Any thread may call these functions; none touches shared state (apart from the test hook).

#include "platform/files/file_error.h"
#include "platform/files/regular_file.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <sys/types.h>

namespace sorv {

// "<folder of target>/.<file name of target>.<UUID>.part", a fresh upper-case UUID each call; the
// target's name is cut (at a character) so that the temporary's name fits kMaxFileNameLength bytes.
QString partFilePath(const QString& target);

// Writes `size` bytes to `target` all-or-nothing. On failure the target is unchanged and no
// temporary remains.
FileStatus writeFileAtomically(const QString& target, const void* data, std::size_t size);
FileStatus writeFileAtomically(const QString& target, const QByteArray& bytes);
FileStatus writeFileAtomically(const QString& target, std::string_view bytes);

// A streaming all-or-nothing write, for files too big to build in memory:
//   AtomicFileWriter w(target);
//   if (auto s = w.open(); !s) return s;
//   ... w.write(chunk, n) ...
//   return w.commit();
// Destroying a writer that was not committed removes its temporary. A long stream is handed to
// the disk as it goes (every kWritebackStep bytes the kernel starts writing out what came before,
// without waiting), so the disk works while later bytes are produced and the final flush has
// little left to do; the flush still decides what is durable.
class AtomicFileWriter {
public:
    // How the temporary's bytes reach the disk.
    enum class Caching {
        // Through the page cache.
        cached,
        // Straight from the caller's memory to the disk (O_DIRECT), for a large file written once
        // and not read back soon: a take's tape and render. Through the cache, each 4 KiB of it
        // first takes a fresh page of memory and a copy, which on a virtual machine whose host
        // backs the guest's memory lazily costs several times the disk's own time. Bytes whose
        // memory or file offset is not on a page boundary are gathered in a page-aligned buffer
        // of the writer's and go out from there; the last partial page goes through the cache, as
        // does everything on a file system that takes no direct writes.
        direct,
    };

    explicit AtomicFileWriter(QString target);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Creates the empty temporary and opens it for writing.
    FileStatus open(Caching caching = Caching::cached);
    // Makes the still empty temporary share all of `source`'s data (a copy-on-write clone), where
    // the file system offers that: nothing is read or written, and no space is taken until one of
    // the two changes. False, the temporary left empty, where it doesn't (ext4, another file
    // system than the source's) or when `source` has grown past `maxBytes` since it was opened.
    bool cloneFrom(const RegularFile& source, std::int64_t maxBytes);
    // Appends bytes to the temporary (with Caching::direct, some may wait in the writer's buffer
    // until a later write or the flush, which then reports their failure). After a failure the
    // writer is discarded.
    FileStatus write(const void* data, std::size_t size);
    // Makes the temporary durable (fsync), without renaming: writers of files that must appear in
    // a set order flush together, then commit in that order. The temporary stays open and held.
    FileStatus flush();
    // What commit does with a file already at the target.
    enum class Existing { replace, keep };
    // Flushes the temporary (unless flush() did), renames it over the target, closes it and
    // flushes the folder. A failed rename reports errno (EIO when errno is not set). With `keep`
    // anything at the target stays and the commit fails with EEXIST (the temporary is removed).
    FileStatus commit(Existing existing = Existing::replace);
    // Closes and removes the temporary; failures here are ignored.
    void discard();
    // Dates the temporary no earlier than `source`'s last change, for a file made from another
    // whose write may end first: a check that takes a file older than its source for stale then
    // never does. Best effort: a date left unchanged only costs such a check a needless redo.
    void datedNoEarlierThan(const AtomicFileWriter& source);

    const QString& target() const { return target_; }
    const QString& partPath() const { return partPath_; }
    // Bytes written so far.
    std::int64_t bytesWritten() const { return written_; }

private:
    static constexpr std::int64_t kWritebackStep = std::int64_t{1} << 20;
    // The gathering buffer of a direct write: each time it fills, one write to the disk.
    static constexpr std::size_t kGatherBytes = std::size_t{2} << 20;
    struct FreeGathered {
        void operator()(char* bytes) const;
    };

    FileStatus fail(FileError error);
    // Writes bytes to the file at its end: direct while the writer is, else through the cache.
    FileStatus writeOut(const char* data, std::size_t size);
    // Writes what is gathered: whole pages direct, and with `all` the rest through the cache.
    FileStatus writeGathered(bool all);
    // Goes on through the cache (a file system that refuses direct writes, or the last bytes).
    void leaveDirect();

    QString target_;
    QString partPath_;
    int fd_ = -1;
    bool created_ = false;
    bool flushed_ = false;
    bool direct_ = false;
    std::int64_t written_ = 0; // bytes accepted by write()
    std::int64_t fileBytes_ = 0; // bytes written to the file (gathered ones not yet)
    std::int64_t writebackStarted_ = 0; // bytes already handed to the disk
    std::unique_ptr<char, FreeGathered> gathered_;
    std::size_t gatheredBytes_ = 0;
};

// Flushes a file or a folder written some other way (FFmpeg's muxers open their own files) to the
// disk: a file before it is renamed into place, its folder after.
FileStatus syncToDisk(const QString& path);

// Removes every entry of `folder` (no recursion) whose name begins with "." and ends with
// ".part", whoever wrote it, except a temporary a running write holds. A folder that can't be
// listed, or an entry that can't be removed, is passed over silently.
void sweepPartFiles(const QString& folder);
// The same for a folder other programs write to as well: a temporary of this helper's own form
// (".<name>.<UUID>.part") as soon as no running write holds it, any other only once it was last
// changed more than `minimumAgeSeconds` ago, so a write in progress elsewhere keeps its file.
void sweepPartFiles(const QString& folder, std::int64_t minimumAgeSeconds);

// Reads a whole regular file (platform/files/regular_file.h: never blocks on a FIFO or a device),
// refusing files larger than `maxBytes` before reading anything (so an absurd file never turns
// into an absurd allocation). `links` says whether a symbolic link at `path` is followed.
FileResult<QByteArray> readWholeFile(const QString& path, std::int64_t maxBytes,
                                     RegularFile::Links links = RegularFile::Links::follow);

// Test hook: replaces the write(2) call the writers use, to inject failures such as ENOSPC.
// Pass nullptr to restore the real call. Not for production code.
using FileWriteFunction = ssize_t (*)(int fd, const void* data, std::size_t size);
void setFileWriteFunctionForTesting(FileWriteFunction function);

} // namespace sorv
