#include "platform/process/moved_aside_record.h"

#include "platform/files/atomic_file.h"
#include "platform/files/regular_file.h"

#include <QDateTime>
#include <QFile>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorv {

namespace {

const QString kMovedAsideTag = QStringLiteral(".moved-");
// Far more lines than a list kept to a few ever holds; a longer file is not ours.
constexpr std::int64_t kMaxListBytes = 64 * 1024;
// Tries at a free name when something already stands at the one this millisecond gives.
constexpr int kNameTries = 16;

// A file is known by its device, its inode and when its inode last changed (the move itself
// changes it): an inode number freed by a removal is soon given to a new file.
struct Entry {
    qint64 ms = 0;
    dev_t device = 0;
    ino_t inode = 0;
    qint64 changedNs = 0;

    static Entry of(qint64 ms, const struct stat& st)
    {
        return {ms, st.st_dev, st.st_ino, qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
    }
    bool sameFile(const Entry& other) const
    {
        return device == other.device && inode == other.inode && changedNs == other.changedNs;
    }
};

std::vector<Entry> readList(const QString& path)
{
    FileResult<RegularFile> file = RegularFile::open(path, kMaxListBytes, RegularFile::Links::refuse);
    if (!file)
        return {};
    QByteArray bytes(qsizetype(file->size()), '\0');
    FileResult<std::size_t> got = file->read(bytes.data(), std::size_t(bytes.size()));
    if (!got)
        return {};
    bytes.truncate(qsizetype(*got));
    std::vector<Entry> entries;
    for (const QByteArray& line : bytes.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() != 4)
            continue;
        bool msOk = false, deviceOk = false, inodeOk = false, changedOk = false;
        const Entry entry{fields[0].toLongLong(&msOk), dev_t(fields[1].toULongLong(&deviceOk)),
                          ino_t(fields[2].toULongLong(&inodeOk)), fields[3].toLongLong(&changedOk)};
        if (msOk && deviceOk && inodeOk && changedOk && entry.ms >= 0)
            entries.push_back(entry);
    }
    return entries;
}

void writeList(const QString& path, const std::vector<Entry>& entries)
{
    QByteArray bytes;
    for (const Entry& entry : entries)
        bytes += QByteArray::number(entry.ms) + ' ' + QByteArray::number(qulonglong(entry.device)) + ' ' +
                 QByteArray::number(qulonglong(entry.inode)) + ' ' + QByteArray::number(entry.changedNs) + '\n';
    // A list that can't be written only keeps more than needed: nothing unlisted is removed.
    (void)writeFileAtomically(path, bytes);
}

} // namespace

MovedAsideRecord::MovedAsideRecord(QString socketPath) : socketPath_(std::move(socketPath)) {}

QString MovedAsideRecord::listPath() const
{
    return socketPath_ + QStringLiteral(".moved.list");
}

QString MovedAsideRecord::moveAside()
{
    const QByteArray from = QFile::encodeName(socketPath_);
    qint64 ms = QDateTime::currentMSecsSinceEpoch();
    for (int attempt = 0; attempt < kNameTries; ++attempt, ++ms) {
        const QString aside = socketPath_ + kMovedAsideTag + QString::number(ms);
        const QByteArray to = QFile::encodeName(aside);
        // Never over something already there: it may be the user's.
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) != 0) {
            if (errno == EEXIST)
                continue;
            return {};
        }
        struct stat st {};
        if (::lstat(to.constData(), &st) == 0 && !S_ISDIR(st.st_mode)) {
            std::vector<Entry> entries = readList(listPath());
            entries.push_back(Entry::of(ms, st));
            writeList(listPath(), entries);
        }
        return aside;
    }
    errno = EEXIST;
    return {};
}

int MovedAsideRecord::removeAllButNewest(int kept)
{
    std::vector<Entry> still;
    for (const Entry& entry : readList(listPath())) {
        struct stat st {};
        const QByteArray name = QFile::encodeName(socketPath_ + kMovedAsideTag + QString::number(entry.ms));
        if (::lstat(name.constData(), &st) == 0 && !S_ISDIR(st.st_mode) && Entry::of(entry.ms, st).sameFile(entry))
            still.push_back(entry);
    }
    std::sort(still.begin(), still.end(), [](const Entry& a, const Entry& b) { return a.ms > b.ms; });
    int removed = 0;
    if (still.size() > std::size_t(std::max(kept, 0))) {
        for (auto it = still.begin() + kept; it != still.end(); ++it) {
            const QByteArray name = QFile::encodeName(socketPath_ + kMovedAsideTag + QString::number(it->ms));
            removed += ::unlink(name.constData()) == 0 ? 1 : 0;
        }
        still.resize(std::size_t(kept));
    }
    writeList(listPath(), still);
    return removed;
}

} // namespace sorv
