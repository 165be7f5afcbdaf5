#pragma once

// Where the import picker stands: it opens in the folder the last import came from (the home
// folder before any, or when that folder is gone), and its path field (Ctrl+L) takes a folder
// typed in full, from the home folder ("~/…") or from the folder shown. A typed path that is not a
// folder is refused with a word on the field. Main thread only.

#include <QObject>
#include <QString>
#include <QUrl>

class QSettings;

namespace sorv {

class ImportPickerPlace : public QObject {
    Q_OBJECT
    // The folder the picker opens in.
    Q_PROPERTY(QUrl start READ start NOTIFY startChanged)
    // Why the path typed last leads nowhere; empty once one led to a folder, or cleared.
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)

public:
    static constexpr const char* kLastFolderKey = "sorv.importFolder";

    explicit ImportPickerPlace(QSettings& defaults, QObject* parent = nullptr);

    QUrl start() const;
    QString error() const { return error_; }

    // The folder `typed` names, read from `shown` (the folder the picker shows) where it is not
    // absolute; an empty URL, with `error` set, where it names no folder.
    Q_INVOKABLE QUrl go(const QString& typed, const QUrl& shown);
    Q_INVOKABLE void clearError();
    // The folder files were imported from: the picker opens there next time.
    Q_INVOKABLE void remember(const QUrl& folder);

signals:
    void startChanged();
    void errorChanged();

private:
    void setError(const QString& error);

    QSettings& defaults_;
    QString error_;
};

} // namespace sorv
