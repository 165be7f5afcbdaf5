#include "screens/library/export_copy.h"

#include "kit/share_sheet.h"
#include "platform/event_log.h"
#include "platform/folders.h"
#include "platform/safe_name.h"

namespace sorv {

QString exportFileName(const QString& name)
{
    QString safe = name;
    safe.replace(QLatin1Char('/'), QLatin1Char('-'));
    safe.replace(QLatin1Char(':'), QLatin1Char('-'));
    return safe + QStringLiteral(".wav");
}

std::optional<QString> copyToExports(const QString& exportsFolder, const QString& name, const QString& source)
{
    const auto fail = [](const QString& reason) -> std::optional<QString> {
        perfLog("export.wav.fail", reason.toStdString());
        return std::nullopt;
    };
    if (!Folders::ensurePrivateFolder(exportsFolder))
        return fail(QStringLiteral("can't create ") + exportsFolder);
    const QString fileName = exportFileName(name);
    const auto target = childPath(exportsFolder, fileName);
    if (!target)
        return fail(QStringLiteral("not a file name: ") + fileName);
    if (const QString error = copyFileWhole(source, *target); !error.isEmpty())
        return fail(error);
    perfLog("export.wav.done", fileName.toStdString());
    return target;
}

} // namespace sorv
