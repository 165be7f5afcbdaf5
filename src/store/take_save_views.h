#pragma once

// The objects the take-save status line and pull-out tab bind to: they follow the take saver
// and publish the row or tab `take_save_rows` derives, and hand taps back to their owner. They
// change nothing in the saver. Main thread only.

#include "store/take_save_rows.h"

#include <QObject>
#include <QPointer>

namespace sorv {

class TakeSaver;

// The saver's state as the views read it.
SaverState saverState(const TakeSaver& saver);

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

class TakeSavePulloutModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool showWork READ showWork WRITE setShowWork NOTIFY inputsChanged)
    // "none", "saving", "unsaved", "notice" or "lost".
    Q_PROPERTY(QString kind READ kind NOTIFY tabChanged)
    Q_PROPERTY(QString kicker READ kicker NOTIFY tabChanged)
    Q_PROPERTY(QString line READ line NOTIFY tabChanged)
    Q_PROPERTY(QString accessibleName READ accessibleName NOTIFY tabChanged)
    Q_PROPERTY(bool danger READ danger NOTIFY tabChanged)
    Q_PROPERTY(bool showsBar READ showsBar NOTIFY tabChanged)
    Q_PROPERTY(double fraction READ fraction NOTIFY tabChanged)

public:
    explicit TakeSavePulloutModel(TakeSaver* saver, QObject* parent = nullptr);

    bool showWork() const { return showWork_; }
    void setShowWork(bool showWork);
    // The library's current notice about a sketch ("SAVED" after leaving it), or none.
    void setNotice(std::optional<PulloutNotice> notice);
    Q_INVOKABLE void setNotice(const QUuid& id, const QString& label, const QString& kicker);
    Q_INVOKABLE void clearNotice() { setNotice(std::nullopt); }

    const PulloutTab& tab() const { return tab_; }
    QString kind() const;
    QString kicker() const { return tab_.kicker; }
    QString line() const { return tab_.line; }
    QString accessibleName() const { return tab_.accessibleName; }
    bool danger() const { return tab_.tint == SaveTint::danger; }
    bool showsBar() const { return tab_.showsBar; }
    double fraction() const { return tab_.fraction; }

    // A tap on the tab: a not-saved tab asks for a retry, the others open their sketch.
    Q_INVOKABLE void activate();

signals:
    void inputsChanged();
    void tabChanged();
    void openRequested(const QUuid& sketchID);
    void retryRequested(const QUuid& sketchID);

private:
    void refresh();

    QPointer<TakeSaver> saver_;
    bool showWork_ = true;
    std::optional<PulloutNotice> notice_;
    PulloutTab tab_;
};

} // namespace sorv
