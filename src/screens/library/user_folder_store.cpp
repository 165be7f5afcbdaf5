/*
 * Keeps the user's linked folders as one JSON list in settings and browses their files and
 * subfolders. Each change loads the list, edits it and saves it whole; save writes to the shared
 * suite, when it opens, and to the user settings. Browsing takes a link through resolve and then
 * containedURL, so a directory is listed only when the link still names the same folder and the
 * directory is that folder or lies inside it.
 */
#include "screens/library/user_folder_store.h"

#include "platform/base/settings.h"
#include "screens/library/qx_folder_bookmarks.h"
#include "suite/pellimar_shared.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>
#include <array>

namespace sorv::UserFolderStore {

namespace {

constexpr QLatin1StringView kPlaceholderSuffix(".icloud");

// The lower-cased text after the last dot of a name that has one past its first character.
QString pathExtension(const QString& name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.mid(dot + 1).toLower() : QString();
}

// Compares lower-cased extensions, so "Song.LogicX" matches "logicx"; a folder named just ".app"
// has no extension and is no package.
bool isPackage(const QString& name)
{
    static const std::array<QString, 7> packages{"app",    "band",      "logicx",       "ptx",
                                                 "bundle", "framework", "photoslibrary"};
    return std::find(packages.begin(), packages.end(), pathExtension(name)) != packages.end();
}

// Names that differ only in case compare equal and keep the order the directory gave them, as the
// sort is stable.
template <class T, class Name>
void sortIgnoringCase(std::vector<T>& items, Name name)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(items.begin(), items.end(),
                     [&](const T& a, const T& b) { return collator.compare(name(a), name(b)) < 0; });
}

QStringList pathComponents(const QString& path)
{
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// The directory to list for `folder`, with the folder's path: none when the folder can't be
// reached or the directory is not inside it.
std::optional<QString> listedDirectory(const UserFolder& folder, const std::optional<QString>& directory)
{
    const auto root = resolve(folder);
    if (!root)
        return std::nullopt;
    return containedURL(directory, *root);
}

} // namespace

// Empty bytes mean that encoding failed. An empty folder list still gives the text of an empty
// array, so save can tell the two apart and stores the latter.
QByteArray encode(const std::vector<UserFolder>& folders)
{
    Json array = Json::array();
    for (const UserFolder& f : folders) {
        // These four names are the stored format and must match the ones decode asks for.
        array.push_back(Json{{"id", jsonUuid(f.id)},
                             {"name", jsonString(f.name)},
                             {"bookmarkData", jsonBase64(f.bookmarkData)},
                             {"addedAt", jsonDate(f.addedAt)}});
    }
    auto text = encodeJson(array);
    return text ? QByteArray::fromStdString(*text) : QByteArray();
}

std::optional<std::vector<UserFolder>> decode(const QByteArray& bytes)
{
    const auto folder = [](const Json& item) {
        expectObject(item, "folder");
        return UserFolder{decodeField(item, "id", decodeUuid), decodeField(item, "name", decodeQString),
                          decodeField(item, "bookmarkData", decodeBase64), decodeField(item, "addedAt", decodeDate)};
    };
    return decodeJsonText<std::vector<UserFolder>>(
        std::string_view(bytes.constData(), std::size_t(bytes.size())),
        [&](const Json& json) { return decodeArray(json, "folders", folder); });
}

// The suite wins whenever it holds the key; the user settings are read only when it can't be
// opened or lacks the key. The newest links come first.
std::vector<UserFolder> load()
{
    QByteArray data;
    // PellimarShared::defaults reports a suite that can't be opened.
    if (std::unique_ptr<QSettings> suite = PellimarShared::defaults(); suite && suite->contains(kKey)) {
        data = suite->value(kKey).toByteArray();
    } else {
        std::unique_ptr<QSettings> user = Settings::user();
        if (!user->contains(kKey))
            return {};
        data = user->value(kKey).toByteArray();
    }
    // Undecodable data reads as no folders; the other store is not tried.
    std::vector<UserFolder> folders = decode(data).value_or(std::vector<UserFolder>());
    std::stable_sort(folders.begin(), folders.end(),
                     [](const UserFolder& a, const UserFolder& b) { return b.addedAt < a.addedAt; });
    return folders;
}

void save(const std::vector<UserFolder>& folders)
{
    const QByteArray data = encode(folders);
    if (data.isEmpty())
        return;
    if (std::unique_ptr<QSettings> suite = PellimarShared::defaults()) {
        suite->setValue(kKey, data);
        suite->sync();
    }
    std::unique_ptr<QSettings> user = Settings::user();
    user->setValue(kKey, data);
    user->sync();
}

std::optional<UserFolder> add(const QString& path, const Date& addedAt)
{
    const QByteArray bookmark = makeFolderBookmark(path);
    if (bookmark.isEmpty())
        return std::nullopt;
    // The name comes from the path as given, so a folder linked through a symbolic link keeps the
    // link's name. cleanPath drops a trailing slash, which would leave fileName empty: "/m/Loops/"
    // gives "Loops".
    UserFolder folder{QUuid::createUuid(), QFileInfo(QDir::cleanPath(path)).fileName(), bookmark, addedAt};
    std::vector<UserFolder> folders = load();
    if (const auto linked = resolve(folder)) {
        // An older link to the same folder gives way; links that don't resolve are kept.
        std::erase_if(folders, [&](const UserFolder& f) { return resolve(f) == linked; });
    }
    folders.push_back(folder);
    save(folders);
    return folder;
}

void remove(const QUuid& id)
{
    std::vector<UserFolder> folders = load();
    std::erase_if(folders, [&](const UserFolder& f) { return f.id == id; });
    save(folders);
}

// Stricter than resolveFolderBookmark: another folder found at the same path, told by its device
// and inode, gives none instead of being used.
std::optional<QString> resolve(const UserFolder& folder)
{
    const auto resolved = resolveFolderBookmarkChecked(folder.bookmarkData);
    if (!resolved || resolved->stale)
        return std::nullopt;
    return resolved->path;
}

std::optional<QString> containedURL(const std::optional<QString>& requested, const QString& folder)
{
    // Without a request the folder is returned as it was passed, with no look at the disk.
    if (!requested)
        return folder;
    // Both as the file system names them: symbolic links and "..", followed. File names here
    // differ by case, so "Music" never contains "music/x".
    const QString target = QFileInfo(*requested).canonicalFilePath();
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (target.isEmpty() || root.isEmpty())
        return std::nullopt;
    if (target == root)
        return target;
    const QStringList t = pathComponents(target);
    const QStringList r = pathComponents(root);
    // Whole components are compared, not text: "/a/Music2/x" begins with the text "/a/Music", but
    // "Music2" differs from "Music", so it is refused. The size test comes first to keep
    // std::equal within `t`.
    if (t.size() <= r.size() || !std::equal(r.begin(), r.end(), t.begin()))
        return std::nullopt;
    return target;
}

std::optional<QString> placeholderName(const QString& entry)
{
    // "." + at least one character + ".icloud": the bare ".icloud" and "..icloud" name nothing.
    if (!entry.startsWith(QLatin1Char('.')) || !entry.endsWith(kPlaceholderSuffix, Qt::CaseInsensitive) ||
        entry.size() < 1 + 1 + kPlaceholderSuffix.size())
        return std::nullopt;
    // ".take.wav.icloud" has 16 characters; dropping 1 in front and 7 behind leaves the 8 of
    // "take.wav".
    return entry.mid(1, entry.size() - 1 - kPlaceholderSuffix.size());
}

std::vector<FolderFile> files(const UserFolder& folder, const std::optional<QString>& directory)
{
    const auto listed = listedDirectory(folder, directory);
    if (!listed)
        return {};
    const QDir dir(*listed);
    std::vector<FolderFile> out;
    for (const QString& name :
         dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted)) {
        // Tested before the hidden-file rule below, since a placeholder itself starts with a dot
        // and would be skipped there.
        if (const auto logical = placeholderName(name)) {
            // A placeholder is judged by its real name, because its own ends in no audio
            // extension; the entry carries both the path on disk and the path under the real name.
            if (isAudioFileName(*logical))
                out.push_back({dir.filePath(name), dir.filePath(*logical), *logical, CloudFileState::cloud});
            continue;
        }
        if (name.startsWith(QLatin1Char('.')) || !isAudioFileName(name))
            continue;
        const QString path = dir.filePath(name);
        // Asked last because it queries the file system; a folder called "x.wav" passes the name
        // test and is left out here.
        if (QFileInfo(path).isDir())
            continue;
        out.push_back({path, path, name, CloudFileState::local});
    }
    sortIgnoringCase(out, [](const FolderFile& f) { return f.displayName; });
    return out;
}

std::vector<FolderSubdir> subfolders(const UserFolder& folder, const std::optional<QString>& directory)
{
    const auto listed = listedDirectory(folder, directory);
    if (!listed)
        return {};
    const QDir dir(*listed);
    std::vector<FolderSubdir> out;
    // Symbolic links are left out, and so are hidden folders, which QDir lists only with the
    // Hidden flag.
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Unsorted)) {
        if (!isPackage(name))
            out.push_back({dir.filePath(name), name});
    }
    sortIgnoringCase(out, [](const FolderSubdir& s) { return s.name; });
    return out;
}

bool startDownload(const FolderFile&, const UserFolder&)
{
    return false;
}

// Resolving the link first makes the files of a replaced folder unavailable, even when something
// exists at the path.
bool isAvailableLocally(const QString& file, const UserFolder& folder)
{
    return resolve(folder) && QFileInfo::exists(file);
}

} // namespace sorv::UserFolderStore
