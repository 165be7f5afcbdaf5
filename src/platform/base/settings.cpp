#include "platform/base/settings.h"

#include "platform/base/event_log.h"
#include "platform/base/folders.h"
#include "platform/files/regular_file.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>

#include <cerrno>


namespace sorv::Settings {

namespace {

// Whether QSettings may use `path`; else what stands in the way, the file itself or a lock file
// beside it. Its writes take "<file>.lock" (and "<file>.lock.rmlock" while a stale lock is
// cleared) with a QLockFile, which reads what stands there and waits on it without limit: a FIFO,
// a folder or a link there would hang the app, so only a small regular file (or nothing) is taken.
FileStatus checkUsable(const QString& path)
{
    const QFileInfo info(path);
    if (info.exists() || info.isSymLink()) {
        if (auto file = RegularFile::open(path, kMaxFileBytes); !file)
            return file.status();
    }
    for (const QString& lock : {path + QStringLiteral(".lock"), path + QStringLiteral(".lock.rmlock")}) {
        auto file = RegularFile::open(lock, kMaxLockFileBytes, RegularFile::Links::refuse);
        if (!file && file.error().code != ENOENT)
            return file.status();
    }
    return {};
}

// The settings object's own note of the file it stands in for.
constexpr const char* kRefusalProperty = "sorv.settings.refusal";

// What the user is told of a file that can't be used: a dangling link by where it points.
QString refusalText(const QString& path, const FileError& error)
{
    const QFileInfo info(path);
    if (info.isSymLink() && !info.exists())
        return QStringLiteral("%1 is a link to %2, which isn't there").arg(info.fileName(), info.symLinkTarget());
    return QString::fromStdString(error.describe());
}

// `path` when QSettings may read and write it, else a stand-in of the same name; `refusal`
// hears why not.
QString usablePath(const QString& path, QString& refusal)
{
    const FileStatus usable = checkUsable(path);
    if (usable)
        return path;
    const QFileInfo info(path);
    refusal = refusalText(path, usable.error());
    perfLog("settings.refused", usable.error().describe() + "; running on defaults, the file is left as it is");
    // A stand-in for the rest of the session, where nothing else looks.
    QString folder = Folders::processPrivateFolder();
    if (folder.isEmpty() || !Folders::ensurePrivateFolder(folder + QStringLiteral("/settings")))
        folder = QDir::tempPath() + QStringLiteral("/sorv-settings-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    else
        folder += QStringLiteral("/settings");
    return folder + QLatin1Char('/') + info.fileName();
}

} // namespace

std::unique_ptr<QSettings> iniFile(const QString& path)
{
    QString refusal;
    auto settings = std::make_unique<QSettings>(usablePath(path, refusal), QSettings::IniFormat);
    if (!refusal.isEmpty())
        settings->setProperty(kRefusalProperty, refusal);
    return settings;
}

QString refusal(const QSettings& settings)
{
    return settings.property(kRefusalProperty).toString();
}

std::unique_ptr<QSettings> user()
{
    return iniFile(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                   QStringLiteral("/Sorv/Sorv.ini"));
}

std::unique_ptr<QSettings> suite(const QString& groupContainer)
{
    if (groupContainer.isEmpty())
        return nullptr;
    return iniFile(groupContainer + QStringLiteral("/defaults.ini"));
}

} // namespace sorv::Settings
