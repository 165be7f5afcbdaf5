/*
 * Keeps a pool of audio items on disk, one folder per item, with the audio, optional peaks and a
 * "suite.json" that describes them. publish copies from files and overwrite writes bytes from
 * memory; both put the audio in place first and the description last. read, exists and list depend
 * on that description, so a folder where it is absent or unreadable does not count as an item.
 * Nothing is kept in memory between calls: the group's folder is looked up anew, and without it
 * the operations do nothing or return empty.
 */
#include "suite/suite_pool.h"

#include "platform/files/atomic_file.h"
#include "platform/base/folders.h"
#include "suite/pellimar_shared.h"
#include "suite/shared_files.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>

namespace sorv::SuitePool {
namespace {

// Bounds the read to 1,048,576 bytes, as other apps write to this folder too.
constexpr std::int64_t kMaxItemJsonBytes = 1024 * 1024;

std::optional<QString> root()
{
    return PellimarShared::subfolder(QStringLiteral("audio"));
}

// A failed read and a failed decode both come back as no item, so callers cannot tell an absent
// description from a damaged one.
std::optional<SuiteItem> readItemFile(const QString& path)
{
    auto bytes = readWholeFile(path, kMaxItemJsonBytes);
    if (!bytes)
        return std::nullopt;
    auto item = SuiteItem::decode(std::string_view(bytes->constData(), static_cast<std::size_t>(bytes->size())));
    if (!item)
        return std::nullopt;
    return std::move(*item);
}

void writeItem(const QString& folder, const SuiteItem& item)
{
    auto text = encodeJson(item.toJson());
    if (text)
        (void)writeFileAtomically(folder + QStringLiteral("/suite.json"), std::string_view(*text));
}

} // namespace

// Maps an id to its folder, "app:12/3" to "app_12_3". The mapping cannot be reversed, so the real
// id is taken from "suite.json". An empty result means no usable name, and callers must stop on
// it: the path built from it would be the audio folder itself.
QString folderName(const QString& id)
{
    QString name = id;
    name.replace(QLatin1Char(':'), QLatin1Char('_'));
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return isSingleComponentName(name) ? name : QString();
}

bool publish(const QString& id, const QString& sourceApp, const QString& sourceId, const QString& name,
             double durationSec, double sampleRate, Date createdAt, Date updatedAt, Date sourceModified,
             const QString& sourceAudio, const std::optional<QString>& sourcePeaks)
{
    auto base = root();
    const QString folderPart = folderName(id);
    if (!base || folderPart.isEmpty())
        return false;
    const QString folder = *base + QLatin1Char('/') + folderPart;
    const QString audioTarget = folder + QStringLiteral("/audio.wav");
    // Nothing is copied when the stored item has the same source date and name and its audio is
    // still there. The other arguments are not compared, so a new duration alone does not cause a
    // write. The false returned here means that nothing was published, not that something failed.
    if (auto existing = read(id); existing && existing->sourceModified == sourceModified && existing->name == name &&
        QFileInfo::exists(audioTarget))
        return false;
    // Needed before the copy, whose temporary is created in this folder.
    Folders::ensurePrivateFolder(folder);
    // The old audio stays in place until the new copy is complete.
    if (FileStatus copied = copyFileAtomically(sourceAudio, audioTarget); !copied) {
        // "suite.json" has not been touched yet, so a repeated call does not take the item for up
        // to date and tries the copy again.
        printFamilyLine(QStringLiteral("[SuitePool] publish copy failed for ") + id + QStringLiteral(": ") +
                        QString::fromStdString(copied.error().describe()));
        return false;
    }
    // Peaks are an extra: the item is published without them when there is no source file or its
    // copy fails.
    if (sourcePeaks && QFileInfo::exists(*sourcePeaks))
        (void)copyFileAtomically(*sourcePeaks, folder + QStringLiteral("/peaks.bin"));
    // The values are matched by position, so they must follow the declaration order of SuiteItem;
    // two swapped strings would still compile.
    SuiteItem item{id,        sourceApp, sourceId,       name,         durationSec, sampleRate,
                   createdAt, updatedAt, sourceModified, std::nullopt, std::nullopt};
    writeItem(folder, item);
    return true;
}

void overwrite(const QString& id, const QString& sourceApp, const QString& sourceId, const QString& name,
               double durationSec, double sampleRate, const QByteArray& audio, const std::optional<QByteArray>& peaks,
               Date now)
{
    auto base = root();
    const QString folderPart = folderName(id);
    if (!base || folderPart.isEmpty())
        return;
    const QString folder = *base + QLatin1Char('/') + folderPart;
    Folders::ensurePrivateFolder(folder);
    // Has to be read before writeItem replaces the description. An item created on Monday and
    // overwritten on Friday keeps Monday as its creation date; one with no readable description
    // gets `now`.
    const Date createdAt = [&] {
        auto stored = read(id);
        return stored ? stored->createdAt : now;
    }();
    if (FileStatus written = writeFileAtomically(folder + QStringLiteral("/audio.wav"), audio); !written) {
        printFamilyLine(QStringLiteral("[SuitePool] overwrite failed for ") + id + QStringLiteral(": ") +
                        QString::fromStdString(written.error().describe()));
        return;
    }
    if (peaks)
        (void)writeFileAtomically(folder + QStringLiteral("/peaks.bin"), *peaks);
    // `now` also becomes the source date, so a later publish with another source date copies its
    // audio over this one.
    writeItem(folder,
              SuiteItem{id, sourceApp, sourceId, name, durationSec, sampleRate, createdAt, now, now, std::nullopt,
                        std::nullopt});
}

// Leaves audioPath and peaksURL empty, even when the files exist; only list fills them.
std::optional<SuiteItem> read(const QString& id)
{
    auto base = root();
    const QString folderPart = folderName(id);
    if (!base || folderPart.isEmpty())
        return std::nullopt;
    return readItemFile(*base + QLatin1Char('/') + folderPart + QStringLiteral("/suite.json"));
}

// True means that the description can be read; the audio is not checked.
bool exists(const QString& id)
{
    return read(id).has_value();
}

std::vector<SuiteItem> list()
{
    auto base = root();
    if (!base)
        return {};
    QDir dir(*base);
    if (!dir.exists())
        return {};
    std::vector<SuiteItem> items;
    // The folder also holds the loose audio files of registry entries. No "suite.json" can be read
    // beneath a plain file, so those are skipped below.
    for (const QString& entry : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Unsorted)) {
        const QString folder = *base + QLatin1Char('/') + entry;
        auto item = readItemFile(folder + QStringLiteral("/suite.json"));
        if (!item)
            continue;
        if (QFileInfo::exists(folder + QStringLiteral("/audio.wav")))
            item->audioPath = folder + QStringLiteral("/audio.wav");
        if (QFileInfo::exists(folder + QStringLiteral("/peaks.bin")))
            item->peaksURL = folder + QStringLiteral("/peaks.bin");
        items.push_back(std::move(*item));
    }
    // Latest update first; items with equal dates stay in the order of the directory listing,
    // which is unsorted.
    std::stable_sort(items.begin(), items.end(),
                     [](const SuiteItem& a, const SuiteItem& b) { return b.updatedAt < a.updatedAt; });
    return items;
}

void reconcile(const QString& sourceApp, const QSet<QString>& liveIds)
{
    // list returns a finished vector, so removing folders inside the loop does not disturb it.
    // Items of other apps are left alone, while an empty `liveIds` removes all that list finds for
    // `sourceApp`.
    for (const SuiteItem& item : list()) {
        if (item.sourceApp == sourceApp && !liveIds.contains(item.id))
            remove(item.id);
    }
}

void remove(const QString& id)
{
    auto base = root();
    const QString folderPart = folderName(id);
    if (!base || folderPart.isEmpty())
        return;
    // Audio, peaks and description share one folder and go together.
    removeEntryInside(*base, folderPart);
}

} // namespace sorv::SuitePool
