#pragma once

// Which rows of the file importer's list are picked, the way a desktop file list picks them: a click
// picks one row, Ctrl+click adds or takes away one, Shift+click picks the run from the last row
// clicked without Shift (added to what is picked with Ctrl as well). The keys do the same from the
// current row: Up, Down, Home and End move it and pick it, with Shift they pick the run, with Ctrl
// they only move it; Space adds or takes away the current row; Ctrl+A picks every file. The list's
// first `folderCount` rows are folders: they can be current but are never picked. Main thread only.

#include <QList>
#include <QObject>

namespace sorv {

class FileSelection : public QObject {
    Q_OBJECT
    // The picked rows, in ascending order.
    Q_PROPERTY(QList<int> rows READ rows NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    // The list's length, and how many of its first rows are folders.
    Q_PROPERTY(int rowCount READ rowCount WRITE setRowCount NOTIFY shapeChanged)
    Q_PROPERTY(int folderCount READ folderCount WRITE setFolderCount NOTIFY shapeChanged)
    // The row the keys move from: the last one clicked or reached by a key; -1 for none.
    Q_PROPERTY(int current READ current NOTIFY currentChanged)

public:
    using QObject::QObject;

    QList<int> rows() const { return rows_; }
    int count() const { return int(rows_.size()); }
    Q_INVOKABLE bool contains(int row) const { return rows_.contains(row); }
    int rowCount() const { return rowCount_; }
    void setRowCount(int rows);
    int folderCount() const { return folderCount_; }
    void setFolderCount(int folders);
    int current() const { return current_; }

    Q_INVOKABLE void click(int row, bool toggle, bool extend);
    // A key pressed with `modifiers` (Qt::KeyboardModifiers); false for a key that isn't one of the
    // selection's.
    Q_INVOKABLE bool key(int key, int modifiers);
    // Every file of the list.
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void clear();

signals:
    void changed();
    void shapeChanged();
    void currentChanged();

private:
    bool isFile(int row) const { return row >= folderCount_ && row < rowCount_; }
    void setCurrent(int row);
    void setRows(QList<int> rows);

    QList<int> rows_;
    int anchor_ = -1;
    int current_ = -1;
    int rowCount_ = 0;
    int folderCount_ = 0;
};

} // namespace sorv
