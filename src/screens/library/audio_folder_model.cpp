/*
 * Lists a folder's subfolders and audio files as a flat model. setFolder() reads the directory on
 * the global thread pool and queues the result back through the application object, where a model
 * reset swaps the entries in. Paths travel as raw bytes and percent-encoded URLs, so a name that
 * is not valid UTF-8 can still be opened; decoded text serves for display, sorting and the file
 * type test.
 */
#include "screens/library/audio_folder_model.h"

#include "platform/threads/thread_handoff.h"
#include "screens/library/qx_folder_bookmarks.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

namespace sorv {

namespace {

// The linked folders' audio kinds, and Ogg, which the importer has always offered too.
bool isListedAudio(const QString& name)
{
    return isAudioFileName(name) || (name.size() > 4 && name.endsWith(QLatin1String(".ogg"), Qt::CaseInsensitive));
}

} // namespace

QByteArray localPathBytes(const QUrl& url)
{
    if (!url.isLocalFile())
        return {};
    // The fully encoded path is plain ASCII, so toLatin1() loses nothing, and "%FF" comes back as
    // the single byte 0xFF.
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
}

QUrl urlOfPathBytes(const QByteArray& path)
{
    return QUrl::fromEncoded("file://" + path.toPercentEncoding("/"), QUrl::StrictMode);
}

QString shownPath(const QByteArray& path)
{
    // Bytes that are not UTF-8 become replacement characters, so this text cannot be turned back
    // into a path.
    return QString::fromUtf8(path);
}

std::vector<AudioFolderEntry> listAudioFolder(const QByteArray& folder)
{
    std::vector<AudioFolderEntry> entries;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.constData()), &::closedir);
    // A folder that cannot be opened gives the same empty list as one with nothing to show.
    if (!dir)
        return entries;
    const int fd = ::dirfd(dir.get());
    // Keeps the root from yielding "//music".
    const QByteArray base = folder.endsWith('/') ? folder : folder + '/';
    while (const dirent* entry = ::readdir(dir.get())) {
        const QByteArray name(entry->d_name);
        // Skips "." and ".." along with hidden entries.
        if (name.startsWith('.'))
            continue;
        // Links are followed, as a file manager lists them.
        struct stat meta {};
        // A link without a target, or an entry deleted since readdir, fails here and is left out.
        if (::fstatat(fd, entry->d_name, &meta, 0) != 0)
            continue;
        const bool isDir = S_ISDIR(meta.st_mode);
        const QString shown = QString::fromUtf8(name);
        // A pipe or device is dropped even when its name ends like an audio file's.
        if (!isDir && !(S_ISREG(meta.st_mode) && isListedAudio(shown)))
            continue;
        entries.push_back({shown, urlOfPathBytes(base + name), isDir});
    }
    std::sort(entries.begin(), entries.end(), [](const AudioFolderEntry& a, const AudioFolderEntry& b) {
        if (a.isDir != b.isDir)
            return a.isDir;
        return fileNameLess(a.name, b.name);
    });
    return entries;
}

AudioFolderModel::AudioFolderModel(QObject* parent) : QAbstractListModel(parent) {}

void AudioFolderModel::setFolder(const QUrl& folder)
{
    if (folder == folder_)
        return;
    folder_ = folder;
    emit folderChanged();
    // If folder A is request 1 and B request 2, A's late result still carries 1 and is discarded
    // below.
    const std::uint64_t generation = ++generation_;
    // The old folder's rows stay in the model until the new listing arrives; ready tells the two
    // states apart.
    setReady(false);
    // The model may be destroyed while the listing runs; the worker only carries this pointer, and
    // the queued call tests it.
    QPointer<AudioFolderModel> self(this);
    QThreadPool::globalInstance()->start(handedOver([self, generation, path = localPathBytes(folder)] {
        std::vector<AudioFolderEntry> listed = path.isEmpty() ? std::vector<AudioFolderEntry>{} : listAudioFolder(path);
        callQueued(QCoreApplication::instance(), [self, generation, listed = std::move(listed)]() mutable {
            if (!self || self->generation_ != generation)
                return;
            const int before = self->count();
            const int foldersBefore = self->folderCount();
            self->beginResetModel();
            self->entries_ = std::move(listed);
            self->endResetModel();
            // Sent after the reset, so whoever reacts reads the new entries.
            if (self->count() != before || self->folderCount() != foldersBefore)
                emit self->countChanged();
            // Comes last, so that ready means the rows are in place.
            self->setReady(true);
        });
    }));
}

int AudioFolderModel::folderCount() const
{
    return int(std::count_if(entries_.begin(), entries_.end(), [](const AudioFolderEntry& e) { return e.isDir; }));
}

QString AudioFolderModel::shownFolder() const
{
    return shownPath(localPathBytes(folder_));
}

void AudioFolderModel::setReady(bool ready)
{
    if (ready_ == ready)
        return;
    ready_ = ready;
    emit readyChanged();
}

int AudioFolderModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: rows have no children.
    return parent.isValid() ? 0 : count();
}

QVariant AudioFolderModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= count())
        return {};
    const AudioFolderEntry& entry = entries_[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case fileNameRole:
        return entry.name;
    case fileUrlRole:
        return entry.url;
    case fileIsDirRole:
        return entry.isDir;
    default:
        return {};
    }
}

QHash<int, QByteArray> AudioFolderModel::roleNames() const
{
    return {{fileNameRole, "fileName"}, {fileUrlRole, "fileUrl"}, {fileIsDirRole, "fileIsDir"}};
}

QVariant AudioFolderModel::get(int row, const QString& role) const
{
    const QByteArray name = role.toUtf8();
    const auto roles = roleNames();
    for (auto it = roles.begin(); it != roles.end(); ++it) {
        // An unknown role name or a row out of range ends in an invalid QVariant.
        if (it.value() == name)
            return data(index(row), it.key());
    }
    return {};
}

} // namespace sorv
