#pragma once

// The family's store of linked folders: the user's folders as folder bookmarks (the same form as
// the library's linked folders, qx_folder_bookmarks.h) in the family group's defaults suite under
// "pellimar.userFolders", mirrored into this app's own settings. It lists the audio files and the
// subfolders of a linked folder or of any folder inside it, and recognises the placeholder names
// cloud storage on other machines leaves behind (".Name.ext.icloud"): this platform downloads
// nothing, so such a file stays in the cloud. No state of its own: every call reads the stored
// list afresh. Any thread, but changes (`add`, `remove`, `save`) one at a time.

#include "platform/files/json_coding.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace sorv {

struct UserFolder {
    QUuid id;
    QString name; // the folder's last path component when it was linked
    QByteArray bookmarkData;
    Date addedAt;
    friend bool operator==(const UserFolder&, const UserFolder&) = default;
};

enum class CloudFileState { local, cloud, downloading };

struct FolderFile {
    QString url; // the entry as listed: the audio file, or its placeholder
    QString logicalURL; // where the audio file is, or will be once downloaded
    QString displayName;
    CloudFileState cloud = CloudFileState::local;
    friend bool operator==(const FolderFile&, const FolderFile&) = default;
};

struct FolderSubdir {
    QString url;
    QString name;
    friend bool operator==(const FolderSubdir&, const FolderSubdir&) = default;
};

namespace UserFolderStore {

inline constexpr const char* kKey = "pellimar.userFolders";

// The stored JSON array ("id", "name", "bookmarkData" base64, "addedAt" seconds since 2001).
QByteArray encode(const std::vector<UserFolder>& folders);
// None when the bytes are not such an array, or any element misses a member.
std::optional<std::vector<UserFolder>> decode(const QByteArray& bytes);

// Newest `addedAt` first.
std::vector<UserFolder> load();
void save(const std::vector<UserFolder>& folders);
// Links the folder at `path`; a link to the same folder already stored is replaced by the new
// one. None when `path` is no readable folder.
std::optional<UserFolder> add(const QString& path, const Date& addedAt);
void remove(const QUuid& id);

// The folder's path; none when it is gone or another folder now stands at its path.
std::optional<QString> resolve(const UserFolder& folder);
// The audio files of `directory` (the folder itself when none), by display name, ignoring case.
std::vector<FolderFile> files(const UserFolder& folder, const std::optional<QString>& directory = std::nullopt);
// The folders in `directory`, packages ("Song.band") left out, by name, ignoring case.
std::vector<FolderSubdir> subfolders(const UserFolder& folder, const std::optional<QString>& directory = std::nullopt);
// Always false: nothing here downloads from cloud storage.
bool startDownload(const FolderFile& file, const UserFolder& folder);
bool isAvailableLocally(const QString& file, const UserFolder& folder);
// The canonical path of `requested` when it is the folder or inside it, compared component by
// component with case; the folder itself when `requested` is none; else none.
std::optional<QString> containedURL(const std::optional<QString>& requested, const QString& folder);
// The audio file a placeholder entry stands for (".Take.wav.icloud" → "Take.wav"); none for any
// other name.
std::optional<QString> placeholderName(const QString& entry);

} // namespace UserFolderStore
} // namespace sorv
