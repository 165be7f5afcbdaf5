#pragma once

// Which rows of a list of files are picked, the way a desktop file list picks them: a click picks
// one row, Ctrl+click adds or takes away one, Shift+click picks the run from the last row clicked
// without Shift (added to what is picked with Ctrl as well). Main thread only.

#include <QList>
#include <QObject>

namespace sorv {

class FileSelection : public QObject {
    Q_OBJECT
    // The picked rows, in ascending order.
    Q_PROPERTY(QList<int> rows READ rows NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)

public:
    using QObject::QObject;

    QList<int> rows() const { return rows_; }
    int count() const { return int(rows_.size()); }
    Q_INVOKABLE bool contains(int row) const { return rows_.contains(row); }

    Q_INVOKABLE void click(int row, bool toggle, bool extend);
    // Every row of a list of `count`.
    Q_INVOKABLE void selectAll(int count);
    Q_INVOKABLE void clear();

signals:
    void changed();

private:
    void setRows(QList<int> rows);

    QList<int> rows_;
    int anchor_ = -1;
};

} // namespace sorv
