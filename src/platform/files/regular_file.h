#pragma once

// Reading files the app did not make itself safe to open. A sketch folder, the family folder
// and the capture inbox can hold anything: a FIFO in place of "meta.json" would block the open
// until a writer appears (for ever), and a device such as /dev/zero never ends. So the open
// never waits (O_NONBLOCK), and anything but a regular file is refused before a byte is read.
// Symbolic links are followed to what they name, which must itself be a regular file, unless
// the caller refuses them: files in the app's own folders are never read through a link.
//
// Any thread; nothing shared.

#include "platform/files/file_error.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <limits>
#include <string>

namespace sorv {

class RegularFile {
public:
    static constexpr std::int64_t kNoLimit = std::numeric_limits<std::int64_t>::max();

    enum class Links { follow, refuse };

    // Opens `path` read-only without waiting and refuses anything that is not a regular file, and
    // a file larger than `maxBytes` (EFBIG). With Links::refuse a symbolic link at `path` is
    // refused too (ELOOP).
    static FileResult<RegularFile> open(const QString& path, std::int64_t maxBytes = kNoLimit,
                                        Links links = Links::follow);

    RegularFile(RegularFile&& other) noexcept;
    RegularFile& operator=(RegularFile&& other) noexcept;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;
    ~RegularFile();

    // The file's size and last modification (st_mtim) when it was opened.
    std::int64_t size() const { return size_; }
    const struct timespec& modified() const { return modified_; }
    // Where the data the file really holds ends: a sparse file's trailing hole holds nothing (it
    // costs no disk, whatever size it claims). The size where the file system can't tell.
    std::int64_t heldBytes() const;
    // Whether `path` still names this file (the same file, not a link to it): false once it was
    // removed, or something else was put in its place.
    bool stillAt(const QString& path) const;
    // Reads up to `size` bytes (fewer only at the end of the file); 0 at the end.
    FileResult<std::size_t> read(void* buffer, std::size_t size);
    // Tells the kernel the file is read from start to end, which doubles its read-ahead: the disk
    // keeps further ahead of the reads. A hint only: it changes no result and never fails.
    void readsInOrder();

private:
    friend class AtomicFileWriter; // clones from the open file
    RegularFile(int fd, std::int64_t size, std::string shown) : fd_(fd), size_(size), shown_(std::move(shown)) {}

    int fd_ = -1;
    std::int64_t size_ = 0;
    struct timespec modified_ {};
    std::string shown_;
};

} // namespace sorv
