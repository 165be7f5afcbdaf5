#include "platform/settings.h"

#include "platform/event_log.h"
#include "platform/folders.h"
#include "platform/regular_file.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>


namespace sorv::Settings {

namespace {

// `path` when QSettings may read and write it, else a stand-in of the same name.
QString usablePath(const QString& path)
{
    const QFileInfo info(path);
    // exists() follows links, so a dangling link looks absent; the second test sends it on to the
    // open check.
    if (!info.exists() && !info.isSymLink())
        return path;
    auto file = RegularFile::open(path, kMaxFileBytes);
    if (file)
        return path;
    perfLog("settings.refused", file.error().describe() + "; running on defaults, the file is left as it is");
    // A stand-in for the rest of the session, where nothing else looks.
    QString folder = Folders::processPrivateFolder();
    // This fallback makes a new name on every call, so two objects for one refused path don't
    // share values here.
    if (folder.isEmpty() || !Folders::ensurePrivateFolder(folder + QStringLiteral("/settings")))
        folder = QDir::tempPath() + QStringLiteral("/sorv-settings-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    else
        folder += QStringLiteral("/settings");
    return folder + QLatin1Char('/') + info.fileName();
}

} // namespace

std::unique_ptr<QSettings> iniFile(const QString& path)
{
    return std::make_unique<QSettings>(usablePath(path), QSettings::IniFormat);
}

std::unique_ptr<QSettings> user()
{
    return iniFile(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                   QStringLiteral("/Sorv/Sorv.ini"));
}

std::unique_ptr<QSettings> suite(const QString& groupContainer)
{
    // Without this the path would become "/defaults.ini", at the file system's root.
    if (groupContainer.isEmpty())
        return nullptr;
    return iniFile(groupContainer + QStringLiteral("/defaults.ini"));
}

} // namespace sorv::Settings
