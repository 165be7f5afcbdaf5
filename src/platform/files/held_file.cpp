/*
 * Owns one O_PATH descriptor, which refers to a file without opening its contents; moving leaves
 * -1 behind.
 */
#include "platform/files/held_file.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace sorv {

// With O_PATH, O_NOFOLLOW opens a symbolic link itself instead of failing.
HeldFile::HeldFile(const QString& path)
    : fd_(::open(QFile::encodeName(path).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC))
{}

HeldFile::HeldFile(HeldFile&& other) noexcept : fd_(std::exchange(other.fd_, -1))
{}

HeldFile& HeldFile::operator=(HeldFile&& other) noexcept
{
    // A self-move would otherwise close the descriptor.
    if (this != &other) {
        release();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

HeldFile::~HeldFile()
{
    release();
}

void HeldFile::release()
{
    if (fd_ >= 0)
        ::close(std::exchange(fd_, -1));
}

} // namespace sorv
