/*
 * Carries out the share sheet's actions on a list of file URLs. Saving fixes its source and target
 * pairs up front, copies them on a pool thread and posts the outcome back to the application's
 * thread, where the saving state, error and completion are updated. The other actions run at once
 * through the desktop interface. A flag shared with the worker outlives the model and tells a late
 * result that the model is gone.
 */
#include "kit/share_sheet.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStringList>
#include <QThreadPool>

#include <cstdio>

namespace sorv {

bool SystemShareDesktop::openUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

void SystemShareDesktop::setClipboardText(const QString& text)
{
    // A program with only a QCoreApplication has no clipboard, so the text is dropped.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        app->clipboard()->setText(text);
}

QString copyFileWhole(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return QStringLiteral("Can't read %1: %2").arg(QFileInfo(source).fileName(), in.errorString());
    const QFileInfo targetInfo(target);
    // The part file sits in the target's folder because a rename can't cross file systems. The
    // UUID keeps two copies to the same target from writing into one part file.
    const QString part = targetInfo.dir().filePath(
        QStringLiteral(".%1.%2.part").arg(targetInfo.fileName(), QUuid::createUuid().toString(QUuid::WithoutBraces)));
    QFile out(part);
    // NewOnly refuses a file that already exists, so the later removal can only hit a part file
    // made here.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return QStringLiteral("Can't write in %1: %2").arg(targetInfo.absolutePath(), out.errorString());
    QByteArray buffer;
    bool ok = true;
    while (ok && !in.atEnd()) {
        buffer = in.read(1 << 20);
        // An empty read before the end of the source is a failed read; it ends the loop instead of
        // repeating forever.
        ok = !buffer.isEmpty() || in.atEnd();
        ok = ok && out.write(buffer) == buffer.size();
    }
    // Pushes Qt's own buffer out, so that a write error held back until now, such as a full disk,
    // stops the rename.
    ok = ok && out.flush();
    // Read before close(), which resets the file's error.
    const QString writeError = out.errorString();
    out.close();
    // std::rename() replaces an existing target on POSIX systems, where QFile::rename() would
    // refuse.
    if (ok && std::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) == 0)
        return {};
    QFile::remove(part);
    return QStringLiteral("Can't save %1: %2")
        .arg(targetInfo.fileName(), ok ? QStringLiteral("rename failed") : writeError);
}

QXShareSheetModel::QXShareSheetModel(QObject* parent) : QObject(parent)
{}

QXShareSheetModel::~QXShareSheetModel()
{
    *alive_ = false;
}

ShareDesktop& QXShareSheetModel::desktop()
{
    if (desktop_)
        return *desktop_;
    // The system desktop is made on first use, and not at all while one has been set.
    if (!system_)
        system_ = std::make_unique<SystemShareDesktop>();
    return *system_;
}

void QXShareSheetModel::setUrls(const QList<QUrl>& urls)
{
    if (urls_ == urls)
        return;
    urls_ = urls;
    emit urlsChanged();
}

QString QXShareSheetModel::suggestedName() const
{
    return urls_.size() == 1 ? urls_.first().fileName() : QString();
}

void QXShareSheetModel::setError(const QString& error)
{
    if (error_ == error)
        return;
    error_ = error;
    emit errorChanged();
}

void QXShareSheetModel::setSaving(bool saving)
{
    if (saving_ == saving)
        return;
    saving_ = saving;
    emit savingChanged();
}

void QXShareSheetModel::saveCopy(const QUrl& destination)
{
    if (saving_ || urls_.isEmpty())
        return;
    if (!destination.isLocalFile()) {
        setError(QStringLiteral("Pick a folder on this computer"));
        return;
    }
    QList<QPair<QString, QString>> jobs;
    const QString dest = destination.toLocalFile();
    for (const QUrl& url : urls_) {
        const QString source = url.toLocalFile();
        const QString target = savesIntoFolder() ? QDir(dest).filePath(QFileInfo(source).fileName()) : dest;
        jobs.append({source, target});
    }
    setError({});
    setSaving(true);
    QXShareSheetModel* self = this;
    std::shared_ptr<bool> alive = alive_;
    // The jobs are captured by value, so changing the URLs during a copy doesn't affect it.
    QThreadPool::globalInstance()->start([jobs, self, alive] {
        QString failure;
        for (const auto& [source, target] : jobs) {
            // The first failure ends the batch; files copied before it stay at their destination.
            failure = copyFileWhole(source, target);
            if (!failure.isEmpty())
                break;
        }
        // Posted to the application object because the model may be gone by now. The flag is read
        // on the main thread, where the model is also destroyed, so it can't change between the
        // check and the calls below.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, alive, failure] {
                if (!*alive)
                    return;
                self->setSaving(false);
                self->setError(failure);
                if (failure.isEmpty())
                    emit self->completed();
            },
            Qt::QueuedConnection);
    });
}

void QXShareSheetModel::openWithDefaultApp()
{
    QStringList failed;
    for (const QUrl& url : urls_) {
        // One refusal doesn't stop the rest; the names that failed are gathered into a single
        // message.
        if (!desktop().openUrl(url))
            failed.append(url.fileName());
    }
    setError(failed.isEmpty() ? QString() : QStringLiteral("No app opens %1").arg(failed.join(QStringLiteral(", "))));
}

void QXShareSheetModel::showInFolder()
{
    QList<QUrl> folders;
    for (const QUrl& url : urls_) {
        const QUrl folder = QUrl::fromLocalFile(QFileInfo(url.toLocalFile()).absolutePath());
        // Files that share a folder open it once.
        if (!folders.contains(folder))
            folders.append(folder);
    }
    bool ok = true;
    // The call stands before `&& ok`, so a failure doesn't skip the remaining folders.
    for (const QUrl& folder : folders)
        ok = desktop().openUrl(folder) && ok;
    setError(ok ? QString() : QStringLiteral("No file manager opened the folder"));
}

void QXShareSheetModel::copyPath()
{
    QStringList paths;
    for (const QUrl& url : urls_)
        paths.append(url.toLocalFile());
    desktop().setClipboardText(paths.join(QLatin1Char('\n')));
    setError({});
}

} // namespace sorv
