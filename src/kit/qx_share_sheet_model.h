#pragma once

// The in-app share sheet that stands in for a system one: save a copy of the files elsewhere,
// open them with the desktop's default app, show them in the file manager, or copy their paths.
// `completed` means a copy was saved and nothing else. An action that went wrong says so in
// `error` (no app opens the file, the copy failed); one that leaves nothing to see says what it
// did in `notice` (the path was copied). Main thread only; the copy itself runs on a worker.

#include "platform/files/atomic_file.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace sorv {

// One share request: presenting the same files twice is two items.
struct QXShareItem {
    QUuid id;
    QList<QUrl> urls;

    static QXShareItem make(QList<QUrl> urls) { return {QUuid::createUuid(), std::move(urls)}; }
    friend bool operator==(const QXShareItem&, const QXShareItem&) = default;
};

// What the sheet asks of the desktop; tests count the calls.
class ShareDesktop {
public:
    // How handing a file to the desktop ended.
    enum class Opened { yes, noApp, appFailed };

    virtual ~ShareDesktop() = default;
    // Hands `url` to its default app; `done` is called on the main thread once the desktop has
    // answered (possibly only when the app it started has finished).
    virtual void openUrl(const QUrl& url, std::function<void(Opened)> done) = 0;
    virtual void setClipboardText(const QString& text) = 0;
};

// xdg-open, whose exit status tells whether an app took the file, and the application clipboard.
class SystemShareDesktop final : public ShareDesktop {
public:
    void openUrl(const QUrl& url, std::function<void(Opened)> done) override;
    void setClipboardText(const QString& text) override;
};

// The user's folders a saved copy starts in; empty when the desktop has none.
struct ShareSaveFolders {
    QString videos;
    QString music;
    QString documents;
    QString home;

    // The desktop's folders (XDG user dirs) that exist.
    static ShareSaveFolders system();
    // Where the save dialog for `file` starts: Videos for a video, Music (else Documents) for
    // anything else, home when that folder is missing.
    QString forFile(const QString& file) const;
};

class QXShareSheetModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<QUrl> urls READ urls WRITE setUrls NOTIFY urlsChanged)
    // One file: the dialog asks for a file name; several: for a folder.
    Q_PROPERTY(bool savesIntoFolder READ savesIntoFolder NOTIFY urlsChanged)
    // The name a single file is offered under: the title with the file's extension, else the
    // file's own name.
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY urlsChanged)
    Q_PROPERTY(QString suggestedName READ suggestedName NOTIFY urlsChanged)
    // The folder the save dialog starts in, and the file it proposes there.
    Q_PROPERTY(QUrl saveFolder READ saveFolder NOTIFY urlsChanged)
    Q_PROPERTY(QUrl suggestedFile READ suggestedFile NOTIFY urlsChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
    // The last action's failure, empty when it went through.
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    // What the last action did when nothing else shows it, empty otherwise.
    Q_PROPERTY(QString notice READ notice NOTIFY errorChanged)
    // While a save waits for the user's word on files already at its destination: the question,
    // naming them. Empty otherwise.
    Q_PROPERTY(QString replaceQuestion READ replaceQuestion NOTIFY replaceQuestionChanged)

public:
    explicit QXShareSheetModel(QObject* parent = nullptr);
    ~QXShareSheetModel() override;

    // Not owned; the system desktop when none is set.
    void setDesktop(ShareDesktop* desktop) { desktop_ = desktop; }
    // The desktop's own when none are set.
    void setSaveFolders(ShareSaveFolders folders) { folders_ = std::move(folders); }

    QList<QUrl> urls() const { return urls_; }
    void setUrls(const QList<QUrl>& urls);
    bool savesIntoFolder() const { return urls_.size() > 1; }
    QString title() const { return title_; }
    void setTitle(const QString& title);
    QString suggestedName() const;
    QUrl saveFolder() const;
    QUrl suggestedFile() const;
    bool saving() const { return saving_; }
    QString error() const { return error_; }
    QString notice() const { return notice_; }
    QString replaceQuestion() const { return replaceQuestion_; }

    // Copies the files to `destination` (a file for one file, a folder for several; a bare name
    // is taken in the save folder). Each copy is written beside its target and renamed to it once
    // complete and on the disk, so a failed copy leaves no half file. A file already at a target
    // is never replaced unasked: nothing is copied and `replaceQuestion` asks.
    Q_INVOKABLE void saveCopy(const QUrl& destination);
    // The user's answer to `replaceQuestion`: the same copies, replacing those files (each by a
    // whole one), or none.
    Q_INVOKABLE void confirmReplace();
    Q_INVOKABLE void cancelReplace();
    Q_INVOKABLE void openWithDefaultApp();
    Q_INVOKABLE void showInFolder();
    Q_INVOKABLE void copyPath();

signals:
    void urlsChanged();
    void savingChanged();
    void errorChanged();
    void replaceQuestionChanged();
    // A save-a-copy finished: every file is at its destination.
    void completed();
    // The files' paths went to the desktop (opened, shown in their folder, copied): whoever
    // made them keeps them there for as long as the desktop may come back to them.
    void handedOut();

private:
    ShareDesktop& desktop();
    void setError(const QString& error);
    void setOutcome(const QString& error, const QString& notice);
    // Hands each url to the desktop; once all have answered, `failure` turns the names of those
    // no app took and of those whose app failed into the error (empty for none).
    using OpenFailure = std::function<QString(const QStringList& noApp, const QStringList& appFailed)>;
    void openEach(const QList<QUrl>& urls, OpenFailure failure);
    void setSaving(bool saving);
    struct CopyJob {
        QString source;
        QString target;
    };
    void startCopies(const QList<CopyJob>& jobs, AtomicFileWriter::Existing existing);
    void setReplaceQuestion(const QString& question);

    QList<QUrl> urls_;
    QString replaceQuestion_;
    // The copies that wait for the answer to replaceQuestion_.
    QList<CopyJob> pendingReplace_;
    bool saving_ = false;
    QString error_;
    QString notice_;
    QString title_;
    std::optional<ShareSaveFolders> folders_;
    ShareDesktop* desktop_ = nullptr;
    std::unique_ptr<SystemShareDesktop> system_;
    // Results of a copy that finishes after the sheet is gone are dropped.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // Counts the words the sheet was given, so an app's late answer never replaces a newer one.
    quint64 outcomesGiven_ = 0;
};

// Copies `source` to `target` all-or-nothing (platform/files/atomic_file.h), through a hidden part file
// in the target's folder that is flushed to the disk before it takes the target's name. With
// `keep`, a file already at the target stays and the copy fails with EEXIST.
FileStatus copyFileWhole(const QString& source, const QString& target, AtomicFileWriter::Existing existing);
// The failure of a copy to `target`, as the user reads it.
QString copyFailureText(const QString& target, const FileError& error);
// The same, replacing what is at the target. Empty on success, else the reason.
QString copyFileWhole(const QString& source, const QString& target);

} // namespace sorv
