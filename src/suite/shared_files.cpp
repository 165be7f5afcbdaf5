#include "suite/shared_files.h"

#include "platform/atomic_file.h"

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

FileStatus copyFileAtomically(const QString& source, const QString& target, std::int64_t maxBytes)
{
    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0)
        return FileError::fromErrno(errno, "open " + source.toStdString());
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > maxBytes) {
        ::close(in);
        return FileError::plain("not copied (not a regular file, or larger than it can be): " + source.toStdString());
    }
    AtomicFileWriter writer(target);
    FileStatus status = writer.open();
    std::vector<char> buffer(1 << 20);
    while (status) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            status = FileError::fromErrno(errno, "read " + source.toStdString());
            break;
        }
        if (n == 0) {
            status = writer.commit();
            break;
        }
        status = writer.write(buffer.data(), static_cast<std::size_t>(n));
    }
    ::close(in);
    return status;
}

bool removeEntryInside(const QString& folder, const QString& name)
{
    if (!isSingleComponentName(name))
        return false;
    const QString path = folder + QLatin1Char('/') + name;
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0)
        return errno == ENOENT;
    if (S_ISDIR(st.st_mode))
        return QDir(path).removeRecursively();
    return ::unlink(native.constData()) == 0 || errno == ENOENT;
}

void printFamilyLine(const QString& line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

} // namespace sorv
