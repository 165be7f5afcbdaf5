/*
 * Scans the root once and gives a fresh UUID name to each sketch folder whose name fails to
 * decode, working on raw name bytes relative to the root's descriptor because such a name would
 * not survive a QString.
 */
#include "store/sketches/sketch_folder_names.h"

#include "platform/base/event_log.h"
#include "platform/files/json_coding.h"

#include <QFile>
#include <QStringDecoder>
#include <QUuid>

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>

namespace sorv {

namespace {

bool isValidUtf8(const char* name)
{
    // Stateless makes a sequence cut short at the end an error: "caf" plus the lone byte 0xE9 is
    // invalid.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoding runs only on conversion to QString, so this must precede hasError().
    const QString decoded = decoder.decode(QByteArrayView(name, static_cast<qsizetype>(std::strlen(name))));
    return !decoder.hasError();
}

// A real folder (not a link) holding a regular "meta.json".
bool holdsSketch(int rootFd, const char* name)
{
    const int fd = ::openat(rootFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat meta {};
    const bool found = ::fstatat(fd, "meta.json", &meta, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(meta.st_mode);
    ::close(fd);
    return found;
}

} // namespace

QStringList renameUndecodableSketchFolders(const QString& root)
{
    QStringList renamed;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(QFile::encodeName(root).constData()), &::closedir);
    if (!dir)
        return renamed;
    // Borrowed from `dir`, whose closedir closes it.
    const int rootFd = ::dirfd(dir.get());
    while (const dirent* entry = ::readdir(dir.get())) {
        // The name check comes first, so ordinary folders are never opened; a renamed folder that
        // readdir returns again is plain ASCII and is skipped here.
        if (isValidUtf8(entry->d_name) || !holdsSketch(rootFd, entry->d_name))
            continue;
        const QString fresh = uuidText(QUuid::createUuid());
        // Never over an existing name: a clash leaves the folder as it was.
        if (::renameat2(rootFd, entry->d_name, rootFd, QFile::encodeName(fresh).constData(), RENAME_NOREPLACE) != 0) {
            perfLog("store.load.skip",
                    "a folder whose name is not UTF-8 could not be renamed: " + std::string(std::strerror(errno)));
            continue;
        }
        perfLog("store.load.rename", "a folder whose name is not UTF-8 is now " + fresh.toStdString());
        renamed << fresh;
    }
    return renamed;
}

} // namespace sorv
