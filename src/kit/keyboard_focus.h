#pragma once

// Whether an item holds the keyboard's focus because the keyboard put it there, for a focus ring a
// mouse user never sees: `shown` is true while `item` (or an item inside it, such as a list's
// current row) has the active focus that came into it by Tab or Shift+Tab, and false once the
// focus leaves it or comes by a click or from the app itself. Moves inside the item (the arrow
// keys along a list) keep it. Main thread (the item's); it lets go of an item that goes away.

#include <QObject>
#include <QPointer>
#include <QQuickItem>

namespace sorv {

class KeyboardFocus : public QObject {
    Q_OBJECT
    Q_PROPERTY(QQuickItem* item READ item WRITE setItem NOTIFY itemChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)

public:
    explicit KeyboardFocus(QObject* parent = nullptr) : QObject(parent) {}

    QQuickItem* item() const { return item_; }
    void setItem(QQuickItem* item);
    bool shown() const { return shown_; }

    // Whether a focus change for `reason` came from the keyboard's focus keys.
    static bool byKeyboard(Qt::FocusReason reason)
    {
        return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
    }

signals:
    void itemChanged();
    void shownChanged();

private:
    void activeFocusChanged();
    void setShown(bool shown);

    QPointer<QQuickItem> item_;
    QMetaObject::Connection watching_;
    QMetaObject::Connection placed_;
    bool shown_ = false;
};

} // namespace sorv
