#pragma once

#include <QString>

namespace sorv::test {

// A tiny file system mounted for the life of the object, so writes really run out of space
// (ENOSPC). Tries a tmpfs of `kilobytes`, then a loop-mounted ext2 image of that size; both
// need root (CAP_SYS_ADMIN). When neither works, ok() is false and reason() says why.
class SmallFilesystem {
public:
    explicit SmallFilesystem(int kilobytes);
    ~SmallFilesystem();
    SmallFilesystem(const SmallFilesystem&) = delete;
    SmallFilesystem& operator=(const SmallFilesystem&) = delete;

    bool ok() const { return mounted_; }
    const QString& reason() const { return reason_; }
    const QString& path() const { return mountPoint_; }

private:
    QString mountPoint_;
    QString image_;
    bool mounted_ = false;
    QString reason_;
};

} // namespace sorv::test
