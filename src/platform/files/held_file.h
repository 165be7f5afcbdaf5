#pragma once

// A hold on whatever file is at a path now, so that replacing or removing it does not free its
// data on disk until the hold ends. Giving back the blocks of a large file takes time (tens of
// milliseconds for a long take's tape); a writer that renames a new file over an old one takes
// a hold first, and ends it after it has reported the new file saved, so that time falls after
// the report instead of inside the rename.
//
// The hold is a path-only descriptor: it never reads, never blocks on a FIFO and needs no read
// permission; a link is held as the link itself. Nothing at the path is not an error: the hold
// is then empty.
//
// Any thread; a hold is owned by one thread at a time (it may be moved to another).

#include <QString>

namespace sorv {

class HeldFile {
public:
    HeldFile() = default;
    explicit HeldFile(const QString& path);
    HeldFile(HeldFile&& other) noexcept;
    HeldFile& operator=(HeldFile&& other) noexcept;
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    ~HeldFile();

    bool holds() const { return fd_ >= 0; }
    // Ends the hold now; a file no longer linked anywhere is freed here.
    void release();

private:
    int fd_ = -1;
};

} // namespace sorv
