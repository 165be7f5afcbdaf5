/*
 * Keeps the family's shared folder: a JSON registry of entries, mirrored in memory, and the audio
 * files those entries name. Construction prepares the folder, sweeps leftover partial files and
 * loads the registry. A removal reloads the registry, edits a copy, publishes it through
 * entriesChanged and writes it back. A registry that cannot be read or decoded sets a flag that
 * blocks saving, so the file on disk is not replaced by a stale list. The static helpers look the
 * folder up afresh on each call and report when it cannot be used.
 */
#include "suite/pellimar_shared.h"

#include "platform/files/atomic_file.h"
#include "platform/base/folders.h"
#include "platform/base/settings.h"
#include "suite/shared_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cstdio>

namespace sorv {
namespace {

// Turns the empty path of an unusable folder into an empty optional, the form in which container_
// is tested everywhere else.
std::optional<QString> resolveContainer()
{
    const QString path = Folders::groupContainer(AppGroup::family);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

// Writes cut short by a crash, in every folder of the group that the app writes into: the
// registry's folder, the staged audio and the pool's item folders. A write of the app's own in
// progress holds its temporary; a sibling app's is younger than kStalePartSeconds; a folder
// reached through a link is not ours.
void sweepStaleParts(const QString& container)
{
    sweepPartFiles(container, PellimarShared::kStalePartSeconds);
    const QString audio = container + QStringLiteral("/audio");
    if (!Folders::isOwnedFolder(audio))
        return;
    sweepPartFiles(audio, PellimarShared::kStalePartSeconds);
    const QFileInfoList items = QDir(audio).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo& item : items)
        sweepPartFiles(item.filePath(), PellimarShared::kStalePartSeconds);
}

} // namespace

const QString PellimarShared::groupID = Folders::groupFolderName(AppGroup::family);

PellimarShared& PellimarShared::shared()
{
    // The object is never deleted, so references to it stay valid until the process ends, even
    // during static destruction.
    static PellimarShared* instance = [] {
        auto* made = new PellimarShared(resolveContainer());
        // The first call may come from a worker thread. A QObject receives its events on the
        // thread it belongs to, and only that thread may move it away, so the move happens here,
        // right after construction. Without an application object it stays on the creating thread.
        if (QCoreApplication* app = QCoreApplication::instance(); app && made->thread() != app->thread())
            made->moveToThread(app->thread());
        return made;
    }();
    return *instance;
}

PellimarShared::PellimarShared(std::optional<QString> container, QObject* parent)
    : QObject(parent), container_(std::move(container))
{
    if (container_) {
        Folders::ensurePrivateFolder(*container_ + QStringLiteral("/audio"));
        sweepStaleParts(*container_);
    } else {
        const QString path = Folders::groupContainerPath(AppGroup::family);
        // arg() binds to the last literal alone, so a percent sign in the path is not taken for a
        // placeholder.
        printFamilyLine(QStringLiteral("⚠️ PellimarShared: the family folder ") + path +
                        QStringLiteral(" is not a folder this user can create or write (something else in its "
                                       "place, or no write access to its parent) — make it a writable folder, or "
                                       "point %1 at one. The PELLIMAR tab will be empty.")
                            .arg(QLatin1String(Folders::groupEnvironmentVariable(AppGroup::family))));
    }
    reloadRegistry();
}

// Requires container_ to be set; callers check it first, as dereferencing an empty optional is
// undefined.
QString PellimarShared::registryPath() const
{
    return *container_ + QStringLiteral("/registry.json");
}

// Replaces the whole list and signals without comparing, so listeners also hear about a reload
// that changed nothing.
void PellimarShared::setEntries(std::vector<SuiteEntry> entries)
{
    entries_ = std::move(entries);
    emit entriesChanged();
}

// Brings entries_ in line with the file when it can be decoded; on every other path entries_ keeps
// its last contents and no signal is sent.
void PellimarShared::reloadRegistry()
{
    if (!container_)
        return;
    const QString path = registryPath();
    if (!QFileInfo::exists(path)) {
        // A missing registry is not an error: the flag is cleared so that a save may create the
        // file.
        registryUnreadable_ = false;
        return;
    }
    auto bytes = readWholeFile(path, kMaxJsonFileBytes);
    if (!bytes) {
        registryUnreadable_ = true;
        printFamilyLine(QStringLiteral("[PellimarShared] registry.json unreadable, left as it is: ") +
                        QString::fromStdString(bytes.error().describe()));
        return;
    }
    auto decoded = decodeRegistry(*bytes);
    if (!decoded) {
        registryUnreadable_ = true;
        printFamilyLine(QStringLiteral("[PellimarShared] registry.json undecodable, left as it is: ") +
                        QString::fromStdString(decoded.error().describe()));
        return;
    }
    // Cleared only after a full decode, so saving resumes by itself once a reload finds the file
    // readable again.
    registryUnreadable_ = false;
    sortRegistryEntries(*decoded);
    setEntries(std::move(*decoded));
}

void PellimarShared::saveRegistry()
{
    if (!container_)
        return;
    if (registryUnreadable_) {
        printFamilyLine(QStringLiteral("[PellimarShared] not saving: registry.json could not be decoded"));
        return;
    }
    // The sort works on a copy, leaving the order of entries_ as listeners last saw it.
    std::vector<SuiteEntry> sorted = entries_;
    sortRegistryEntries(sorted);
    auto text = encodeRegistry(sorted);
    if (!text)
        return;
    // Counts only the writes that succeeded.
    if (writeFileAtomically(registryPath(), std::string_view(*text)))
        ++registryWrites_;
}

void PellimarShared::removeApp(const QUuid& id, const QString& tag)
{
    removeApps({id}, tag);
}

// Takes `tag` off each listed entry. An entry with apps {A, B} keeps {B} when A lets go, and is
// erased when B does too. Identifiers not in the registry are skipped, and a repeated one does no
// harm.
void PellimarShared::removeApps(const std::vector<QUuid>& ids, const QString& tag)
{
    // Sibling apps write the same file, so the edit starts from its current contents; working from
    // an older list would undo their changes.
    reloadRegistry();
    // Without a readable registry nothing is known about the siblings' tags on the entry.
    if (registryUnreadable_)
        return;
    std::vector<SuiteEntry> changed = entries_;
    bool found = false;
    for (const QUuid& id : ids) {
        auto it = std::find_if(changed.begin(), changed.end(), [&](const SuiteEntry& e) { return e.id == id; });
        if (it == changed.end())
            continue;
        found = true;
        std::erase(it->apps, tag);
        if (it->apps.empty()) {
            // The last app to let go deletes the entry's audio too, whichever app wrote it. The
            // name comes from the registry, which any family app may write: only a file right
            // inside the audio folder that no other entry still names goes.
            const QString wavName = it->wavName;
            // The name was copied above because erase() destroys the entry and invalidates `it`.
            changed.erase(it);
            // Looks in `changed`, not entries_, so removals made earlier in this call count. If X
            // and Y both name a.wav and both go, the file survives the first pass, where Y still
            // names it, and is removed in the second.
            const bool stillNamed = std::any_of(changed.begin(), changed.end(),
                                                [&](const SuiteEntry& e) { return e.wavName == wavName; });
            if (!stillNamed)
                if (const auto folder = realAudioFolder())
                    removeFileInside(*folder, wavName);
        }
    }
    if (!found)
        return;
    // Must come before the save, because saveRegistry writes entries_.
    setEntries(std::move(changed));
    saveRegistry();
}

QString PellimarShared::stagedAudioName(const QUuid& id)
{
    return uuidText(id) + QStringLiteral(".wav");
}

// The name comes from the shared registry, so it must be a single path component to stay inside
// the audio folder. Whether the file exists is not checked.
std::optional<QString> PellimarShared::audioPath(const SuiteEntry& entry) const
{
    const auto folder = realAudioFolder();
    if (!folder || !isSingleComponentName(entry.wavName))
        return std::nullopt;
    return *folder + QLatin1Char('/') + entry.wavName;
}

std::optional<QString> PellimarShared::realAudioFolder() const
{
    if (!container_)
        return std::nullopt;
    // A link in its place would send copies and deletions to wherever it points.
    const QString folder = *container_ + QStringLiteral("/audio");
    // isDir() follows links and is true for a link to a folder, hence the separate isSymLink()
    // test.
    const QFileInfo info(folder);
    if (info.isSymLink() || !info.isDir())
        return std::nullopt;
    return folder;
}

// Unlike realAudioFolder, this one tries to create the folder first; the check afterwards still
// turns away a link or a plain file in its place.
std::optional<QString> PellimarShared::audioFolder() const
{
    if (!container_)
        return std::nullopt;
    Folders::ensurePrivateFolder(*container_ + QStringLiteral("/audio"));
    return realAudioFolder();
}

std::optional<QString> PellimarShared::containerPath()
{
    auto container = resolveContainer();
    if (!container)
        warn(QStringLiteral("containerURL(forSecurityApplicationGroupIdentifier:) returned nil"));
    return container;
}

// The result may be null, after a warning, so callers must test it before use.
std::unique_ptr<QSettings> PellimarShared::defaults()
{
    const QString path = Folders::groupContainer(AppGroup::family);
    std::unique_ptr<QSettings> suite = Settings::suite(path);
    if (!suite)
        warn(QStringLiteral("UserDefaults(suiteName:) returned nil"));
    return suite;
}

// Resolves the container on each call and joins `name` to it as given.
std::optional<QString> PellimarShared::subfolder(const QString& name)
{
    auto container = containerPath();
    if (!container)
        return std::nullopt;
    const QString folder = *container + QLatin1Char('/') + name;
    Folders::ensurePrivateFolder(folder);
    return folder;
}

bool PellimarShared::checkGroup(const QString& appName)
{
    bool usable = false;
    // Both the settings and the folder are needed. The folder is asked for only once the settings
    // opened, so a failure prints one warning before the summary line below, not two.
    if (defaults()) {
        usable = containerPath().has_value();
    }
    if (usable) {
        printFamilyLine(QStringLiteral("[PellimarShared] ") + appName + QStringLiteral(": family group '") + groupID +
                        QStringLiteral("' OK"));
        return true;
    }
    printFamilyLine(QStringLiteral("[PellimarShared] ⚠️ ") + appName + QStringLiteral(": family group '") +
                    groupID + QStringLiteral("' UNAVAILABLE — ") +
                    QStringLiteral("check that the family folder can be made and written. Shared settings, ") +
                    QStringLiteral("feature queue, suite library, and cross-app buffer are DISABLED."));
    return false;
}

void PellimarShared::warn(const QString& what)
{
    printFamilyLine(QStringLiteral("[PellimarShared] ⚠️ ") + what + QStringLiteral(" for '") + groupID +
                    QStringLiteral("' — family folder not writable?"));
}

} // namespace sorv
