/*
 * Saves copies of the shared files and hands them or their paths to the desktop. A save runs from
 * saveCopy() through startCopies() to a pool thread, and its result is queued back to the main
 * thread, where it becomes an error, `completed`, or a replace question whose jobs wait in
 * pendingReplace_. Opening files and showing folders both go through openEach(), which gathers the
 * desktop's answers into one error. Both paths hold a raw pointer to the model, so their callbacks
 * must check the shared alive_ flag before using it.
 */
#include "kit/qx_share_sheet_model.h"

#include "platform/base/desktop_open.h"
#include "platform/files/regular_file.h"
#include "platform/files/safe_name.h"
#include "platform/threads/thread_handoff.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QStringList>
#include <QThreadPool>

#include <cerrno>
#include <cstring>
#include <utility>

#include <sys/stat.h>

namespace sorv {

void SystemShareDesktop::openUrl(const QUrl& url, std::function<void(Opened)> done)
{
    openOnDesktop(url.isLocalFile() ? url.toLocalFile() : url.toString(), [done](DesktopOpened opened) {
        done(opened == DesktopOpened::yes ? Opened::yes : opened == DesktopOpened::noApp ? Opened::noApp : Opened::appFailed);
    });
}

// Without a QGuiApplication, as under a plain QCoreApplication, the cast gives null and the text
// is dropped.
void SystemShareDesktop::setClipboardText(const QString& text)
{
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        app->clipboard()->setText(text);
}

namespace {

// Qt may name a standard folder that isn't there, so it is checked on the disk; an empty result is
// what forFile() reads as missing.
QString existingFolder(QStandardPaths::StandardLocation location)
{
    const QString folder = QStandardPaths::writableLocation(location);
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

bool isVideoFile(const QString& file)
{
    static const QStringList kVideoSuffixes{QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("m4v"),
                                            QStringLiteral("mkv"), QStringLiteral("webm")};
    return kVideoSuffixes.contains(QFileInfo(file).suffix().toLower());
}

} // namespace

ShareSaveFolders ShareSaveFolders::system()
{
    return {existingFolder(QStandardPaths::MoviesLocation), existingFolder(QStandardPaths::MusicLocation),
            existingFolder(QStandardPaths::DocumentsLocation), QDir::homePath()};
}

// A video whose folder is missing goes straight to home, not to Music: "a.MP4" with no Videos
// folder starts in home, "a.wav" with no Music folder in Documents.
QString ShareSaveFolders::forFile(const QString& file) const
{
    const QString preferred = isVideoFile(file) ? videos : !music.isEmpty() ? music : documents;
    return preferred.isEmpty() ? home : preferred;
}

// Copies in pieces of up to 1 MiB until a read gives 0 bytes. commit() is the step that gives the
// target its name, so an earlier return leaves what was there. Read failures come back as a
// sentence naming the source; the writer's errors pass through unchanged, as startCopies()
// compares their code with EEXIST.
FileStatus copyFileWhole(const QString& source, const QString& target, AtomicFileWriter::Existing existing)
{
    // The app's own file, read only when it is a regular file (a FIFO in its place would never
    // end the copy) and never through a link.
    const auto unreadable = [&](const FileError& error) {
        return FileError::plain(QStringLiteral("Can't read %1: %2")
                                    .arg(QFileInfo(source).fileName(), QString::fromStdString(error.describe()))
                                    .toStdString());
    };
    auto in = RegularFile::open(source, RegularFile::kNoLimit, RegularFile::Links::refuse);
    if (!in)
        return unreadable(in.error());
    AtomicFileWriter out(target);
    if (FileStatus opened = out.open(); !opened)
        return opened;
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const FileResult<std::size_t> got = in->read(buffer.data(), std::size_t(buffer.size()));
        if (!got)
            return unreadable(got.error());
        if (*got == 0)
            break;
        if (FileStatus written = out.write(buffer.constData(), *got); !written)
            return written;
    }
    return out.commit(existing);
}

// Code 0 marks a message that is already a full sentence, such as the one for an unreadable
// source; another code is an errno value and gets its text and the target's name here.
QString copyFailureText(const QString& target, const FileError& error)
{
    if (error.code == 0)
        return QString::fromStdString(error.message);
    return QStringLiteral("Can't save %1: %2")
        .arg(QFileInfo(target).fileName(), QString::fromLocal8Bit(std::strerror(error.code)));
}

QString copyFileWhole(const QString& source, const QString& target)
{
    const FileStatus copied = copyFileWhole(source, target, AtomicFileWriter::Existing::replace);
    return copied ? QString() : copyFailureText(target, copied.error());
}

namespace {

// Whether `target` is `source` itself (the same file, or a link to it): a copy is already there.
bool isTheFileItself(const QString& source, const QString& target)
{
    // stat() follows links, so a link and the file it points to compare equal by device and inode.
    // A target that doesn't exist fails the call and counts as a different file.
    struct stat a {}, b {};
    return ::stat(QFile::encodeName(source).constData(), &a) == 0 &&
        ::stat(QFile::encodeName(target).constData(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The save's question about the files already at its targets, in `folder`.
QString replaceQuestionFor(const QStringList& taken, const QString& folder)
{
    const QString where = QDir(folder).dirName();
    if (taken.size() == 1)
        return QStringLiteral("\u201C%1\u201D is already in %2. Replace it?").arg(taken.constFirst(), where);
    return QStringLiteral("%1 files are already in %2 (%3). Replace them?")
        .arg(taken.size())
        .arg(where, taken.join(QStringLiteral(", ")));
}

} // namespace

QXShareSheetModel::QXShareSheetModel(QObject* parent) : QObject(parent)
{}

// The flag outlives the model because the pending callbacks share it; cleared here, it keeps them
// from touching the deleted object.
QXShareSheetModel::~QXShareSheetModel()
{
    *alive_ = false;
}

ShareDesktop& QXShareSheetModel::desktop()
{
    if (desktop_)
        return *desktop_;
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

// The suggested name and file are derived from the title as well, hence the shared signal.
void QXShareSheetModel::setTitle(const QString& title)
{
    if (title_ == title)
        return;
    title_ = title;
    emit urlsChanged();
}

// Empty unless there is exactly one file. With the title "Demo" and the file "a1.mp4",
// titleFileName() gets "Demo" and ".mp4"; a blank title leaves "a1.mp4".
QString QXShareSheetModel::suggestedName() const
{
    if (urls_.size() != 1)
        return {};
    const QString own = urls_.first().fileName();
    if (title_.trimmed().isEmpty())
        return own;
    const QString suffix = QFileInfo(own).suffix();
    return titleFileName(title_.trimmed(), suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
}

// The first file decides for all: a sound followed by a video starts in the folder for sounds.
QUrl QXShareSheetModel::saveFolder() const
{
    if (urls_.isEmpty())
        return {};
    const ShareSaveFolders folders = folders_.value_or(ShareSaveFolders::system());
    return QUrl::fromLocalFile(folders.forFile(urls_.first().toLocalFile()));
}

QUrl QXShareSheetModel::suggestedFile() const
{
    const QString name = suggestedName();
    if (name.isEmpty())
        return {};
    return QUrl::fromLocalFile(QDir(saveFolder().toLocalFile()).filePath(name));
}

void QXShareSheetModel::setError(const QString& error)
{
    setOutcome(error, {});
}

void QXShareSheetModel::setOutcome(const QString& error, const QString& notice)
{
    // Counted even when the texts stay the same: a new action makes earlier requests' answers
    // stale whether or not the sheet looks different.
    ++outcomesGiven_;
    if (error_ == error && notice_ == notice)
        return;
    error_ = error;
    notice_ = notice;
    emit errorChanged();
}

void QXShareSheetModel::setSaving(bool saving)
{
    if (saving_ == saving)
        return;
    saving_ = saving;
    emit savingChanged();
}

// Checks the destination and pairs each source with its target, then starts the copies in `keep`
// mode, so a first attempt never replaces a file. Ignored while a save is running or with no
// files.
void QXShareSheetModel::saveCopy(const QUrl& destination)
{
    if (saving_ || urls_.isEmpty())
        return;
    // A dialog may hand back what was typed without the folder it was typed in: it is read from
    // the save folder.
    const bool typed = destination.isRelative() && destination.scheme().isEmpty() && !destination.path().isEmpty();
    if (!destination.isLocalFile() && !typed) {
        setError(QStringLiteral("Pick a folder on this computer"));
        return;
    }
    QList<CopyJob> jobs;
    // A typed "clip.mp4" becomes that name in the save folder. cleanPath() also drops a trailing
    // slash, without which path() below gives the parent folder.
    const QString dest = QDir::cleanPath(typed ? QDir(saveFolder().toLocalFile()).filePath(destination.path())
                                               : destination.toLocalFile());
    // The folder the copies go into must be there already: none is made on the way.
    const QString folder = savesIntoFolder() ? dest : QFileInfo(dest).path();
    if (!QFileInfo(folder).isDir()) {
        setError(QStringLiteral("The folder %1 doesn't exist").arg(folder));
        return;
    }
    for (const QUrl& url : urls_) {
        const QString source = url.toLocalFile();
        const QString target = savesIntoFolder() ? QDir(dest).filePath(QFileInfo(source).fileName()) : dest;
        jobs.append({source, target});
    }
    startCopies(jobs, AtomicFileWriter::Existing::keep);
}

void QXShareSheetModel::confirmReplace()
{
    if (saving_ || pendingReplace_.isEmpty())
        return;
    // Moved out first: startCopies() takes the list by reference and clears pendingReplace_, which
    // would empty the jobs if the member itself were passed.
    const QList<CopyJob> jobs = std::exchange(pendingReplace_, {});
    setReplaceQuestion({});
    startCopies(jobs, AtomicFileWriter::Existing::replace);
}

void QXShareSheetModel::cancelReplace()
{
    pendingReplace_.clear();
    setReplaceQuestion({});
}

void QXShareSheetModel::setReplaceQuestion(const QString& question)
{
    if (replaceQuestion_ == question)
        return;
    replaceQuestion_ = question;
    emit replaceQuestionChanged();
}

// Drops any waiting question and the last outcome, then works on a pool thread from its own copies
// of the jobs. The worker must not touch `self`; it only passes the pointer on to the queued
// callback.
void QXShareSheetModel::startCopies(const QList<CopyJob>& jobs, AtomicFileWriter::Existing existing)
{
    pendingReplace_.clear();
    setReplaceQuestion({});
    setError({});
    setSaving(true);
    QXShareSheetModel* self = this;
    std::shared_ptr<bool> alive = alive_;
    QThreadPool::globalInstance()->start(handedOver([jobs, existing, self, alive] {
        QString failure;
        QStringList taken; // targets a file already holds
        // All targets are looked at before the first copy, so one question can name every file in
        // the way.
        if (existing == AtomicFileWriter::Existing::keep) {
            for (const CopyJob& job : jobs) {
                const QFileInfo there(job.target);
                if (isTheFileItself(job.source, job.target))
                    continue;
                // exists() follows links and is false for a dangling one, which still occupies the
                // name; isSymLink() catches it.
                if (there.exists() || there.isSymLink())
                    taken.append(there.fileName());
            }
        }
        // A single name in `taken` skips the whole loop: of three files with one in the way, none
        // is copied before the user answers.
        for (qsizetype i = 0; taken.isEmpty() && i < jobs.size(); ++i) {
            if (isTheFileItself(jobs[i].source, jobs[i].target))
                continue;
            const FileStatus copied = copyFileWhole(jobs[i].source, jobs[i].target, existing);
            if (copied)
                continue;
            // One that came in meanwhile is asked about as well.
            if (existing == AtomicFileWriter::Existing::keep && copied.error().code == EEXIST)
                taken.append(QFileInfo(jobs[i].target).fileName());
            else
                failure = copyFailureText(jobs[i].target, copied.error());
            break;
        }
        callQueued(QCoreApplication::instance(), [self, alive, failure, taken, jobs] {
            if (!*alive)
                return;
            // Saving ends and the jobs are stored before the question is signalled, as
            // confirmReplace() does nothing while saving_ is set or no jobs wait.
            self->setSaving(false);
            if (!taken.isEmpty()) {
                self->pendingReplace_ = jobs;
                self->setReplaceQuestion(replaceQuestionFor(taken, QFileInfo(jobs.constFirst().target).absolutePath()));
                return;
            }
            self->setError(failure);
            if (failure.isEmpty())
                emit self->completed();
        });
    }));
}

// Clears the last outcome, then remembers the count it left. If another action, such as
// copyPath(), sets an outcome before the last answer arrives, the counts differ and this result is
// dropped.
void QXShareSheetModel::openEach(const QList<QUrl>& urls, OpenFailure failure)
{
    setOutcome({}, {});
    const quint64 asked = outcomesGiven_;
    struct Answers {
        qsizetype waiting = 0;
        QStringList noApp;
        QStringList appFailed;
    };
    auto answers = std::make_shared<Answers>();
    // Set to the full number before the first request; counting up in the loop would let an
    // immediate answer reach 0 while other urls were still to be sent.
    answers->waiting = urls.size();
    QXShareSheetModel* self = this;
    std::shared_ptr<bool> alive = alive_;
    for (const QUrl& url : urls) {
        desktop().openUrl(url, [self, alive, answers, failure, asked, name = url.fileName()](ShareDesktop::Opened opened) {
            if (opened == ShareDesktop::Opened::noApp)
                answers->noApp.append(name);
            else if (opened == ShareDesktop::Opened::appFailed)
                answers->appFailed.append(name);
            // alive is tested before outcomesGiven_ is read through `self`; the other order would
            // read a deleted model.
            if (--answers->waiting == 0 && *alive && self->outcomesGiven_ == asked)
                self->setError(failure(answers->noApp, answers->appFailed));
        });
    }
}

void QXShareSheetModel::openWithDefaultApp()
{
    emit handedOut();
    openEach(urls_, [](const QStringList& noApp, const QStringList& appFailed) {
        const QString separator = QStringLiteral(", ");
        QStringList lines;
        if (!noApp.isEmpty())
            lines.append(QStringLiteral("No app opens %1").arg(noApp.join(separator)));
        if (!appFailed.isEmpty())
            lines.append(QStringLiteral("The app for %1 failed").arg(appFailed.join(separator)));
        return lines.join(QLatin1Char('\n'));
    });
}

void QXShareSheetModel::showInFolder()
{
    emit handedOut();
    QList<QUrl> folders;
    for (const QUrl& url : urls_) {
        const QUrl folder = QUrl::fromLocalFile(QFileInfo(url.toLocalFile()).absolutePath());
        // Files that share a folder open it once: /a/x, /a/y and /b/z give two requests.
        if (!folders.contains(folder))
            folders.append(folder);
    }
    openEach(folders, [](const QStringList& noApp, const QStringList& appFailed) {
        return noApp.isEmpty() && appFailed.isEmpty() ? QString() : QStringLiteral("No file manager opened the folder");
    });
}

void QXShareSheetModel::copyPath()
{
    QStringList paths;
    for (const QUrl& url : urls_)
        paths.append(url.toLocalFile());
    emit handedOut();
    desktop().setClipboardText(paths.join(QLatin1Char('\n')));
    setOutcome({}, paths.size() == 1 ? QStringLiteral("Path copied") : QStringLiteral("Paths copied"));
}

} // namespace sorv
