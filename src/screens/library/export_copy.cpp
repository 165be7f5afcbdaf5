#include "screens/library/export_copy.h"

#include "kit/qx_share_sheet_model.h"
#include "platform/files/atomic_file.h"
#include "platform/base/event_log.h"
#include "platform/base/folders.h"
#include "platform/files/json_coding.h"
#include "platform/files/regular_file.h"
#include "platform/files/safe_name.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cerrno>

namespace sorv {

namespace {

// More sketches of one name than this is not a real library.
constexpr int kMaxOrdinal = 10000;

using Owners = QHash<QString, QString>; // file name → owning sketch's id text

// The record is the app's own file: read only when it is a regular file of sane size, never
// through a link (a FIFO there would never end the read); anything else counts as no record.
constexpr std::int64_t kMaxOwnersBytes = 1 << 22;

Owners readOwners(const QString& folder)
{
    const QString path = folder + QLatin1Char('/') + QLatin1String(kExportOwnersFile);
    Owners owners;
    auto file = RegularFile::open(path, kMaxOwnersBytes, RegularFile::Links::refuse);
    if (!file) {
        if (file.error().code != ENOENT)
            perfLog("export.owners.refused", file.error().describe());
        return owners;
    }
    QByteArray bytes(qsizetype(file->size()), Qt::Uninitialized);
    const auto read = file->read(bytes.data(), std::size_t(bytes.size()));
    if (!read)
        return owners;
    bytes.truncate(qsizetype(*read));
    const QJsonObject object = QJsonDocument::fromJson(bytes).object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.value().isString())
            owners.insert(it.key(), it.value().toString());
    }
    return owners;
}

QString writeOwners(const QString& folder, const Owners& owners)
{
    QJsonObject object;
    for (auto it = owners.begin(); it != owners.end(); ++it) {
        // Copies the user removed are forgotten; their names are free again.
        if (QFileInfo::exists(folder + QLatin1Char('/') + it.key()))
            object.insert(it.key(), it.value());
    }
    // Renamed into place: whatever stood at the name (a link included) is replaced, never written through.
    const FileStatus written =
        writeFileAtomically(folder + QLatin1Char('/') + QLatin1String(kExportOwnersFile), QJsonDocument(object).toJson());
    if (!written)
        return QStringLiteral("can't record the copy's owner: ") + QString::fromStdString(written.error().describe());
    return {};
}

// True when `fileName` is exportFileName(name, k) for some k.
bool isOwnCopyName(const QString& name, const QString& fileName)
{
    if (fileName == exportFileName(name))
        return true;
    static const QRegularExpression numbered(QStringLiteral(" ([1-9][0-9]{0,4})\\.wav$"));
    const auto match = numbered.match(fileName);
    return match.hasMatch() && fileName == exportFileName(name, match.captured(1).toInt());
}

} // namespace

QString exportFileName(const QString& name, int ordinal)
{
    return titleFileName(name, ordinal > 1 ? QStringLiteral(" %1.wav").arg(ordinal) : QStringLiteral(".wav"));
}

std::optional<QString> copyToExports(const QString& exportsFolder, const QUuid& owner, const QString& name,
                                     const QString& source, QString* failure)
{
    const auto fail = [failure](const QString& reason) -> std::optional<QString> {
        perfLog("export.wav.fail", reason.toStdString());
        if (failure)
            *failure = reason;
        return std::nullopt;
    };
    if (!Folders::ensurePrivateFolder(exportsFolder))
        return fail(QStringLiteral("can't create ") + exportsFolder);
    Owners owners = readOwners(exportsFolder);
    const QString ownerText = uuidText(owner);
    std::optional<QString> fileName, target;
    // The sketch's own copy under this name keeps its place, even when a lower number came free.
    for (auto it = owners.begin(); it != owners.end() && !fileName; ++it) {
        const auto path = childPath(exportsFolder, it.key());
        if (it.value() != ownerText || !path || !isOwnCopyName(name, it.key()) || !QFileInfo(*path).isFile() ||
            QFileInfo(*path).isSymLink())
            continue;
        fileName = it.key();
        target = path;
    }
    for (int ordinal = 1; ordinal <= kMaxOrdinal && !fileName; ++ordinal) {
        const QString candidate = exportFileName(name, ordinal);
        const auto path = childPath(exportsFolder, candidate);
        if (!path)
            return fail(QStringLiteral("not a file name: ") + candidate);
        const QFileInfo there(*path);
        // Anything at the name (a file, a folder, a link) that isn't this sketch's own copy stays.
        if (there.exists() || there.isSymLink()) {
            if (owners.value(candidate) != ownerText || !there.isFile() || there.isSymLink())
                continue;
        }
        fileName = candidate;
        target = path;
    }
    if (!fileName)
        return fail(QStringLiteral("no free name for ") + name);
    if (const QString error = copyFileWhole(source, *target); !error.isEmpty())
        return fail(error);
    owners.insert(*fileName, ownerText);
    if (const QString error = writeOwners(exportsFolder, owners); !error.isEmpty()) {
        // An unrecorded copy would look foreign to the next send and never be replaced again.
        QFile::remove(*target);
        return fail(error);
    }
    perfLog("export.wav.done", fileName->toStdString());
    return target;
}

void removeEarlierCopies(const QString& exportsFolder, const QUuid& owner, const QString& name)
{
    if (!QFileInfo(exportsFolder + QLatin1Char('/') + QLatin1String(kExportOwnersFile)).exists())
        return;
    Owners owners = readOwners(exportsFolder);
    const QString ownerText = uuidText(owner);
    bool removed = false;
    for (auto it = owners.begin(); it != owners.end();) {
        const auto path = childPath(exportsFolder, it.key());
        if (it.value() != ownerText || isOwnCopyName(name, it.key()) || !path) {
            ++it;
            continue;
        }
        const QFileInfo there(*path);
        if (there.exists() && (!there.isFile() || there.isSymLink())) {
            ++it;
            continue;
        }
        QFile::remove(*path);
        perfLog("export.wav.renamed", it.key().toStdString());
        it = owners.erase(it);
        removed = true;
    }
    if (removed) {
        if (const QString error = writeOwners(exportsFolder, owners); !error.isEmpty())
            perfLog("export.owners.fail", error.toStdString());
    }
}

} // namespace sorv
