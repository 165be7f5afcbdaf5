#include "screens/library/import_picker_place.h"

#include "screens/library/audio_folder_model.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include <cstdlib>

#include <sys/stat.h>

namespace sorv {

namespace {

// A folder named by the bytes of its path, as the file system has them (a name need not be
// UTF-8).
bool isFolder(const QByteArray& path)
{
    struct stat st {};
    return !path.isEmpty() && ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folder's path without "." and ".." or links on the way; the path itself where it can't be
// resolved.
QByteArray resolved(const QByteArray& path)
{
    char* real = ::realpath(path.constData(), nullptr);
    if (!real)
        return path;
    QByteArray bytes(real);
    std::free(real);
    return bytes;
}

} // namespace

ImportPickerPlace::ImportPickerPlace(QSettings& defaults, QObject* parent) : QObject(parent), defaults_(defaults) {}

QUrl ImportPickerPlace::start() const
{
    const QUrl last(defaults_.value(QString::fromLatin1(kLastFolderKey)).toString());
    if (last.isLocalFile() && isFolder(localPathBytes(last)))
        return last;
    return QUrl::fromLocalFile(QDir::homePath());
}

QUrl ImportPickerPlace::go(const QString& typed, const QUrl& shown)
{
    QString path = typed.trimmed();
    if (path.isEmpty()) {
        setError(QStringLiteral("Type a folder's path"));
        return {};
    }
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        path = QDir::homePath() + path.mid(1);
    QByteArray bytes = QFile::encodeName(path);
    if (!QDir::isAbsolutePath(path))
        bytes = localPathBytes(shown) + '/' + bytes;
    if (!isFolder(bytes)) {
        setError(QStringLiteral("No folder at %1").arg(shownPath(bytes)));
        return {};
    }
    setError({});
    return urlOfPathBytes(resolved(bytes));
}

void ImportPickerPlace::clearError()
{
    setError({});
}

void ImportPickerPlace::remember(const QUrl& folder)
{
    if (!folder.isLocalFile() || folder == start())
        return;
    defaults_.setValue(QString::fromLatin1(kLastFolderKey), folder.toString(QUrl::FullyEncoded));
    emit startChanged();
}

void ImportPickerPlace::setError(const QString& error)
{
    if (error_ == error)
        return;
    error_ = error;
    emit errorChanged();
}

} // namespace sorv
