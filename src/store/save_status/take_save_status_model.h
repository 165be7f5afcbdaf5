#pragma once

// The object the take-save status line binds to: it follows the take saver and publishes the row
// `take_save_rows` derives, and hands taps back to its owner. It changes nothing in the saver.
// Main thread only.

#include "store/save_status/take_save_rows.h"

#include <QObject>
#include <QPointer>

namespace sorv {

class TakeSaver;

class TakeSaveStatusModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QUuid sketchID READ sketchID WRITE setSketchID NOTIFY inputsChanged)
    Q_PROPERTY(bool recording READ recording WRITE setRecording NOTIFY inputsChanged)
    // "none", "saving", "lost" or "unsaved".
    Q_PROPERTY(QString kind READ kind NOTIFY rowChanged)
    Q_PROPERTY(QString text READ text NOTIFY rowChanged)
    Q_PROPERTY(QString accessibleName READ accessibleName NOTIFY rowChanged)
    Q_PROPERTY(bool danger READ danger NOTIFY rowChanged)
    Q_PROPERTY(double fraction READ fraction NOTIFY rowChanged)
    Q_PROPERTY(bool enabled READ enabled NOTIFY rowChanged)
    Q_PROPERTY(bool hasStatus READ hasStatus NOTIFY rowChanged)

public:
    explicit TakeSaveStatusModel(TakeSaver* saver, QObject* parent = nullptr);

    QUuid sketchID() const { return sketchID_; }
    void setSketchID(const QUuid& id);
    bool recording() const { return recording_; }
    void setRecording(bool recording);

    const StatusRow& row() const { return row_; }
    QString kind() const;
    QString text() const { return row_.text; }
    QString accessibleName() const { return row_.accessibleName; }
    bool danger() const { return row_.tint == SaveTint::danger; }
    double fraction() const { return row_.fraction; }
    bool enabled() const { return row_.enabled; }
    bool hasStatus() const { return row_.kind != StatusRow::Kind::none; }

    // A tap on the row: a not-saved row asks for a retry (unless a take is recording), a lost
    // row for the loss to be acknowledged.
    Q_INVOKABLE void activate();

signals:
    void inputsChanged();
    void rowChanged();
    void retryRequested(const QUuid& sketchID);
    void lostAcknowledged(const QUuid& sketchID);

private:
    void refresh();

    QPointer<TakeSaver> saver_;
    QUuid sketchID_;
    bool recording_ = false;
    StatusRow row_;
};

} // namespace sorv
