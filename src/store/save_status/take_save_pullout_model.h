#pragma once

// The object the take-save pull-out tab binds to: it follows the take saver and publishes the tab
// `take_save_rows` derives, and hands taps back to its owner. It changes nothing in the saver.
// Main thread only.

#include "store/save_status/take_save_rows.h"

#include <QObject>
#include <QPointer>

#include <optional>

namespace sorv {

class TakeSaver;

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
