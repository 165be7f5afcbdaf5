#pragma once

// The in-app share sheet that stands in for a system one: save a copy of the files elsewhere,
// open them with the desktop's default app, show them in the file manager, or copy their paths.
// `completed` means a copy was saved and nothing else: opening or copying a path hands the
// files on without the sheet knowing whether anything came of it. Main thread only; the copy
// itself runs on a worker.

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <memory>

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
    virtual ~ShareDesktop() = default;
    virtual bool openUrl(const QUrl& url) = 0;
    virtual void setClipboardText(const QString& text) = 0;
};

// QDesktopServices (xdg-open) and the application clipboard.
class SystemShareDesktop final : public ShareDesktop {
public:
    bool openUrl(const QUrl& url) override;
    void setClipboardText(const QString& text) override;
};

class QXShareSheetModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<QUrl> urls READ urls WRITE setUrls NOTIFY urlsChanged)
    // One file: the dialog asks for a file name; several: for a folder.
    Q_PROPERTY(bool savesIntoFolder READ savesIntoFolder NOTIFY urlsChanged)
    Q_PROPERTY(QString suggestedName READ suggestedName NOTIFY urlsChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
    // The last action's failure, empty when it went through.
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)

public:
    explicit QXShareSheetModel(QObject* parent = nullptr);
    ~QXShareSheetModel() override;

    // Not owned; the system desktop when none is set.
    void setDesktop(ShareDesktop* desktop) { desktop_ = desktop; }

    QList<QUrl> urls() const { return urls_; }
    void setUrls(const QList<QUrl>& urls);
    bool savesIntoFolder() const { return urls_.size() > 1; }
    QString suggestedName() const;
    bool saving() const { return saving_; }
    QString error() const { return error_; }

    // Copies the files to `destination` (a file for one file, a folder for several). Each copy
    // is written beside its target and renamed over it once complete, so a failed copy leaves
    // no half file and an existing file is replaced only by a whole one.
    Q_INVOKABLE void saveCopy(const QUrl& destination);
    Q_INVOKABLE void openWithDefaultApp();
    Q_INVOKABLE void showInFolder();
    Q_INVOKABLE void copyPath();

signals:
    void urlsChanged();
    void savingChanged();
    void errorChanged();
    // A save-a-copy finished: every file is at its destination.
    void completed();

private:
    ShareDesktop& desktop();
    void setError(const QString& error);
    void setSaving(bool saving);

    QList<QUrl> urls_;
    bool saving_ = false;
    QString error_;
    ShareDesktop* desktop_ = nullptr;
    std::unique_ptr<SystemShareDesktop> system_;
    // Results of a copy that finishes after the sheet is gone are dropped.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Copies `source` to `target` through a hidden part file in the target's folder. Empty on
// success, else the reason.
QString copyFileWhole(const QString& source, const QString& target);

} // namespace sorv
