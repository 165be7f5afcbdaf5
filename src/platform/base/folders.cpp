#include "platform/base/folders.h"

#include "platform/base/event_log.h"
#include "platform/files/regular_file.h"
#include "platform/base/runtime_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <mutex>
#include <sys/stat.h>

namespace sorv::Folders {

namespace {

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
    if (parent != path && !makeFolders(parent))
        return false;
    if (::mkdir(QFile::encodeName(path).constData(), 0700) == 0)
        return true;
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
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool isOwnedFolder(const QString& path)
{
    return !refuseLink(path) && QFileInfo(path).isDir();
}

bool ensurePrivateFolder(const QString& path)
{
    // Checked again after the creation: a link put in place meanwhile is refused all the same.
    return !refuseLink(path) && makeFolders(path) && !refuseLink(path);
}

FileStatus checkWritable(const QString& folder)
{
    errno = 0;
    if (!makeFolders(folder))
        return FileError::fromErrno(errno ? errno : EACCES, "cannot make " + folder.toStdString());
    QByteArray probe = QFile::encodeName(folder + QStringLiteral("/.sorv-write-check-XXXXXX"));
    const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
    if (fd < 0)
        return FileError::fromErrno(errno, "cannot write in " + folder.toStdString());
    ::close(fd);
    ::unlink(probe.constData());
    return {};
}

namespace {

// Folder names carry the process's id, so a later launch can tell which ones nobody uses.
const QString kProcessFolderPrefix = QStringLiteral("sorv-");
// What proves a folder was made by processRuntimeFolder or processPrivateFolder: a file made in it
// as it was made, naming the process. The places these folders live are shared by all of the
// user's programs; a folder without it is never removed, whatever its name.
const QString kProcessFolderMarker = QStringLiteral(".sorv-process-folder");

struct ProcessFolders {
    std::mutex lock;
    QString temporary;
    bool temporaryMade = false;
    QString runtime;
    bool runtimeMade = false;
};

ProcessFolders& processFolders()
{
    static ProcessFolders folders;
    return folders;
}

QByteArray markerText(pid_t pid)
{
    return QByteArrayLiteral("sorv process folder ") + QByteArray::number(pid) + '\n';
}

// Makes "<parent>/sorv-<pid>-XXXXXX" (0700, an unguessable name) and its marker; empty when
// either can't be made.
QString makeProcessFolder(const QString& parent)
{
    QByteArray pattern = QFile::encodeName(parent + QLatin1Char('/') + kProcessFolderPrefix +
                                           QString::number(::getpid()) + QStringLiteral("-XXXXXX"));
    if (!::mkdtemp(pattern.data()))
        return {};
    const QByteArray marker = pattern + '/' + QFile::encodeName(kProcessFolderMarker);
    const QByteArray text = markerText(::getpid());
    const int fd = ::open(marker.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    const bool marked = fd >= 0 && ::write(fd, text.constData(), size_t(text.size())) == text.size();
    if (fd >= 0)
        ::close(fd);
    if (!marked) {
        ::unlink(marker.constData());
        ::rmdir(pattern.constData());
        return {};
    }
    return QFile::decodeName(pattern);
}

// The id of the process named by `name` ("sorv-<pid>-…"), 0 when it is no such name.
pid_t processOf(const QString& name)
{
    if (!name.startsWith(kProcessFolderPrefix))
        return 0;
    const QString rest = name.mid(kProcessFolderPrefix.size());
    bool number = false;
    const qint64 pid = rest.section(QLatin1Char('-'), 0, 0).toLongLong(&number);
    return number && pid > 0 ? pid_t(pid) : 0;
}

bool runs(pid_t pid)
{
    return ::kill(pid, 0) == 0 || errno != ESRCH;
}

// Whether `path` is a folder process `pid` made for itself: a real folder (not a link) of this
// user's, holding the marker (a regular file, not a link) that names that process.
bool madeBy(const QString& path, pid_t pid)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    const QByteArray expected = markerText(pid);
    auto marker = RegularFile::open(path + QLatin1Char('/') + kProcessFolderMarker, expected.size(),
                                    RegularFile::Links::refuse);
    if (!marker)
        return false;
    QByteArray text(expected.size(), '\0');
    auto read = marker->read(text.data(), size_t(text.size()));
    return read && *read == size_t(text.size()) && text == expected;
}

} // namespace

QString processPrivateFolder()
{
    ProcessFolders& folders = processFolders();
    const std::lock_guard guard(folders.lock);
    if (!folders.temporaryMade) {
        folders.temporaryMade = true;
        folders.temporary = makeProcessFolder(QDir::tempPath());
    }
    return folders.temporary;
}

QString runtimeFolder()
{
    // Worked out without Qt, so the launcher finds the same folder.
    const std::string folder = userRuntimeFolder();
    return folder.empty() ? processPrivateFolder() : QFile::decodeName(folder.c_str());
}

QString processRuntimeFolder()
{
    {
        ProcessFolders& folders = processFolders();
        const std::lock_guard guard(folders.lock);
        if (!folders.runtimeMade) {
            folders.runtimeMade = true;
            folders.runtime = makeProcessFolder(runtimeFolder());
        }
        if (!folders.runtime.isEmpty())
            return folders.runtime;
    }
    return processPrivateFolder();
}

void removeProcessFolders()
{
    ProcessFolders& folders = processFolders();
    const std::lock_guard guard(folders.lock);
    for (QString* folder : {&folders.runtime, &folders.temporary}) {
        if (!folder->isEmpty() && !isLink(*folder))
            QDir(*folder).removeRecursively();
        folder->clear();
    }
    // Made again should anything still need one.
    folders.runtimeMade = folders.temporaryMade = false;
}

int sweepLeftoverProcessFolders()
{
    int removed = 0;
    for (const QString& parent : {runtimeFolder(), QDir::tempPath()}) {
        const QStringList names = QDir(parent).entryList({kProcessFolderPrefix + QLatin1Char('*')},
                                                         QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
        for (const QString& name : names) {
            const pid_t pid = processOf(name);
            const QString path = parent + QLatin1Char('/') + name;
            if (pid == 0 || pid == ::getpid() || runs(pid) || !madeBy(path, pid))
                continue;
            if (QDir(path).removeRecursively())
                ++removed;
        }
    }
    return removed;
}

QString groupContainerPath(AppGroup group)
{
    const QString path = environmentPath(groupEnvironmentVariable(group));
    return path.isEmpty() ? dataHome() + "/" + groupFolderName(group) : path;
}

QString groupContainer(AppGroup group)
{
    const QString path = groupContainerPath(group);
    return ensurePrivateFolder(path) ? path : QString();
}

} // namespace sorv::Folders
