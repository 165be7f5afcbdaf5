#pragma once

// The file importer's list of one folder: its folders, then its audio files, by name, hidden
// entries left out. Linux file names are bytes, and a name that is not UTF-8 is listed too: it
// shows with U+FFFD where its bytes don't decode, and its URL keeps the real bytes
// (percent-encoded), so going into such a folder or importing such a file reaches the real one
// (`localPathBytes`). The folder is read on a worker thread; a listing that comes back after
// the folder changed again is dropped. The model is main thread only; the free functions run on
// any thread.

#include <QAbstractListModel>
#include <QByteArray>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <vector>

namespace sorv {

// The local path a file URL names, as the bytes of the file system's name (a percent-encoded
// byte that is not UTF-8 stays that byte). Empty for a URL that is not a local file.
QByteArray localPathBytes(const QUrl& url);
// A file URL for a path of any bytes.
QUrl urlOfPathBytes(const QByteArray& path);
// A path's bytes as text to show: bytes that don't decode become U+FFFD.
QString shownPath(const QByteArray& path);

struct AudioFolderEntry {
    QString name; // as shown
    QUrl url;
    bool isDir = false;
};

// The entries of `folder` (any bytes) as the importer lists them; empty when it can't be read.
std::vector<AudioFolderEntry> listAudioFolder(const QByteArray& folder);

class AudioFolderModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(QUrl folder READ folder WRITE setFolder NOTIFY folderChanged)
    // The folder's path as text to show.
    Q_PROPERTY(QString shownFolder READ shownFolder NOTIFY folderChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // How many of the first rows are folders (the rest are audio files).
    Q_PROPERTY(int folderCount READ folderCount NOTIFY countChanged)
    // False while the folder is being read.
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)

public:
    enum Role { fileNameRole = Qt::UserRole + 1, fileUrlRole, fileIsDirRole };

    explicit AudioFolderModel(QObject* parent = nullptr);

    QUrl folder() const { return folder_; }
    void setFolder(const QUrl& folder);
    QString shownFolder() const;
    int count() const { return int(entries_.size()); }
    int folderCount() const;
    bool ready() const { return ready_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    // A row's value by role name ("fileName", "fileUrl", "fileIsDir"); undefined out of range.
    Q_INVOKABLE QVariant get(int row, const QString& role) const;

signals:
    void folderChanged();
    void countChanged();
    void readyChanged();

private:
    void setReady(bool ready);

    QUrl folder_;
    std::vector<AudioFolderEntry> entries_;
    bool ready_ = false;
    std::uint64_t generation_ = 0;
};

} // namespace sorv
