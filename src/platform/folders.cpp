/*
 * Decides where the app's folders are and makes or checks them. Locations come from an environment
 * variable when it holds an absolute path, else from a default under the home or documents folder.
 * Functions that only name a path touch no disk, while those that prepare a folder create what is
 * missing, and the group containers also refuse a symbolic link.
 */
#include "platform/folders.h"

#include "platform/event_log.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <mutex>
#include <sys/stat.h>

namespace sorv::Folders {

namespace {

// A relative value counts as unset, so a folder never depends on the working directory.
// "/data/x/../y/" comes back as "/data/y".
QString environmentPath(const char* name)
{
    const QString value = qEnvironmentVariable(name);
    if (value.isEmpty() || !QDir::isAbsolutePath(value))
        return {};
    return QDir::cleanPath(value);
}

} // namespace

QString dataHome()
{
    if (QString xdg = environmentPath("XDG_DATA_HOME"); !xdg.isEmpty())
        return xdg;
    return QDir::homePath() + "/.local/share";
}

QString documents()
{
    if (QString overridden = environmentPath("SORV_DOCUMENTS_DIR"); !overridden.isEmpty())
        return overridden;
    QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (docs.isEmpty())
        docs = QDir::homePath() + "/Documents";
    return QDir::cleanPath(docs);
}

QString storeRoot()
{
    return documents() + "/Sorv";
}

const char* groupEnvironmentVariable(AppGroup group)
{
    switch (group) {
    case AppGroup::family:
        return "SORV_FAMILY_GROUP_DIR";
    case AppGroup::capture:
        return "SORV_CAPTURE_GROUP_DIR";
    case AppGroup::vindle:
        return "SORV_VINDLE_GROUP_DIR";
    }
    return "";
}

QString groupFolderName(AppGroup group)
{
    switch (group) {
    case AppGroup::family:
        return QStringLiteral("pellimar-family");
    case AppGroup::capture:
        return QStringLiteral("sorv-capture");
    case AppGroup::vindle:
        return QStringLiteral("vindle");
    }
    return {};
}

namespace {

// Creates `path` and its parents (0700); existing parents are taken as they are, links included.
bool makeFolders(const QString& path)
{
    if (QFileInfo(path).isDir())
        return true;
    const QString parent = QFileInfo(path).absolutePath();
    // Parents come first, since mkdir makes one level only. The comparison ends the recursion at
    // the root, which is its own parent.
    if (parent != path && !makeFolders(parent))
        return false;
    if (::mkdir(QFile::encodeName(path).constData(), 0700) == 0)
        return true;
    // mkdir also fails when another process made the folder since the check above, and that counts
    // as success.
    return QFileInfo(path).isDir();
}

bool refuseLink(const QString& path)
{
    if (!isLink(path))
        return false;
    perfLog("folder.link.refused",
            path.toStdString() + " is a symbolic link; the app keeps nothing in it and deletes nothing through it");
    return true;
}

} // namespace

bool isLink(const QString& path)
{
    // lstat looks at the link itself, so a dangling link is still found. A missing path is no
    // link.
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool isOwnedFolder(const QString& path)
{
    // The link is ruled out first because isDir() follows links and would accept one that leads to
    // a folder.
    return !refuseLink(path) && QFileInfo(path).isDir();
}

bool ensurePrivateFolder(const QString& path)
{
    // Checked again after the creation: a link put in place meanwhile is refused all the same.
    return !refuseLink(path) && makeFolders(path) && !refuseLink(path);
}

FileStatus checkWritable(const QString& folder)
{
    // Cleared so that an error left by an earlier call is not reported as this one's; EACCES
    // stands in when nothing set it.
    errno = 0;
    if (!makeFolders(folder))
        return FileError::fromErrno(errno ? errno : EACCES, "cannot make " + folder.toStdString());
    // Making a real file also finds what permission bits don't show, such as a read-only mount.
    // mkostemp writes the final name into this buffer, which unlink then uses.
    QByteArray probe = QFile::encodeName(folder + QStringLiteral("/.sorv-write-check-XXXXXX"));
    const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
    if (fd < 0)
        return FileError::fromErrno(errno, "cannot write in " + folder.toStdString());
    ::close(fd);
    ::unlink(probe.constData());
    return {};
}

QString processPrivateFolder()
{
    static std::once_flag once;
    static QString folder;
    // Made at the first call and the same for the rest of the process. A failure is kept too:
    // later calls return the empty path without trying again.
    std::call_once(once, [] {
        QByteArray pattern = QFile::encodeName(QDir::tempPath() + QStringLiteral("/sorv-XXXXXX"));
        if (::mkdtemp(pattern.data()))
            folder = QFile::decodeName(pattern);
    });
    return folder;
}

QString groupContainerPath(AppGroup group)
{
    const QString path = environmentPath(groupEnvironmentVariable(group));
    // An override is the container itself, with no group name added. Without one, the family group
    // is "pellimar-family" under dataHome().
    return path.isEmpty() ? dataHome() + "/" + groupFolderName(group) : path;
}

QString groupContainer(AppGroup group)
{
    const QString path = groupContainerPath(group);
    // Empty when the path is a link or can't be made, so callers must check before building on it.
    return ensurePrivateFolder(path) ? path : QString();
}

} // namespace sorv::Folders
