#pragma once

// The keys that move along a list of rows, as the library's lists share them: Up and Down go one
// row (from no row, to the first) and stop at the ends, Page Up and Page Down a page of rows,
// Home and End go to the ends; the Menu key
// or Shift+F10 opens the current row's menu, as a right click does. Holds no state; any thread.

#include <QObject>

namespace sorv {

class RowKeys : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // The row `key` leads to from `current` (-1 for none) in a list of `count` rows that shows
    // `page` rows at a time (0: a list without page keys); -1 for a key that isn't one of these.
    // An empty list leads to row 0, which the caller has none of.
    static int rowAfter(int key, int current, int count, int page = 0);

    // The row `key`, pressed with `modifiers` (Qt::KeyboardModifiers), leads to in a list the keys
    // only move along; -1 for another key, a key held with Ctrl, Shift or Alt, or an empty list.
    Q_INVOKABLE int step(int key, int modifiers, int current, int count, int page = 0) const;

    // Whether `key`, pressed with `modifiers`, asks for the current row's menu: the Menu key alone
    // or Shift+F10.
    Q_INVOKABLE bool opensMenu(int key, int modifiers) const;
};

} // namespace sorv
