#pragma once

// One pull-out tab as its view reads it: whether it shows, its kicker, line, tint, accessibility
// label and work bar. A subclass follows its app-wide object, derives the tab (pullout_tabs.h)
// and publishes it through `publish`, and says what a tap on it does; a tap that opens a sketch
// is this class's own (`openRequested`). Every property notifies only when the tab moved. Main
// thread only.

#include "kit/pullout_tabs.h"

#include <QObject>
#include <QString>
#include <QUuid>
#include <QVariant>

#include <optional>

namespace sorv {

class PulloutTabModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool shown READ shown NOTIFY tabChanged)
    Q_PROPERTY(QString kicker READ kicker NOTIFY tabChanged)
    Q_PROPERTY(QString line READ line NOTIFY tabChanged)
    Q_PROPERTY(bool danger READ danger NOTIFY tabChanged)
    Q_PROPERTY(QString accessibleLabel READ accessibleLabel NOTIFY tabChanged)
    Q_PROPERTY(bool hasBar READ hasBar NOTIFY tabChanged)
    // The bar's fill from 0 to 1; undefined draws it working, of open length.
    Q_PROPERTY(QVariant barFraction READ barFraction NOTIFY tabChanged)

public:
    using QObject::QObject;

    const std::optional<ColumnTab>& tab() const { return tab_; }
    bool shown() const { return tab_.has_value(); }
    QString kicker() const { return tab_ ? tab_->kicker : QString(); }
    QString line() const { return tab_ ? tab_->line : QString(); }
    bool danger() const { return tab_ && tab_->tint == ColumnTab::Tint::danger; }
    QString accessibleLabel() const { return tab_ ? tab_->accessibleLabel : QString(); }
    bool hasBar() const { return tab_ && tab_->hasBar; }
    QVariant barFraction() const;

    // A tap on the tab: a sketch's tab asks for it to open, any other's is the subclass's;
    // nothing without a tab.
    Q_INVOKABLE void activate();

signals:
    void tabChanged();
    // Open the recording screen of this sketch.
    void openRequested(const QUuid& sketch);

protected:
    void publish(std::optional<ColumnTab> tab);
    // Every tap but openSketch.
    virtual void tap(const ColumnTab& tab) = 0;

private:
    std::optional<ColumnTab> tab_;
};

} // namespace sorv
