/*
 * Asks statvfs how much room a path's file system has left.
 */
#include "platform/files/free_space.h"

#include <QFile>

#include <sys/statvfs.h>

namespace sorv {

std::optional<std::int64_t> freeBytesAt(const QString& path)
{
    struct statvfs fs {};
    if (::statvfs(QFile::encodeName(path).constData(), &fs) != 0)
        return std::nullopt;
    // f_bavail counts f_frsize units, excluding root's reserve.
    return static_cast<std::int64_t>(fs.f_bavail) * static_cast<std::int64_t>(fs.f_frsize);
}

} // namespace sorv
