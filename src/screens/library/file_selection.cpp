/*
 * Keeps a list's selected rows, its current row and the anchor a range grows from. Clicks and keys
 * end in setCurrent() and setRows(), which signal only real changes; setRows() also drops rows
 * that aren't files and sorts the rest, so callers may hand it any rows.
 */
#include "screens/library/file_selection.h"

#include "screens/library/row_keys.h"

#include <algorithm>

namespace sorv {

void FileSelection::setRowCount(int rows)
{
    rows = std::max(rows, 0);
    if (rowCount_ == rows)
        return;
    rowCount_ = rows;
    emit shapeChanged();
    if (current_ >= rowCount_)
        setCurrent(-1);
    // Filters the old selection again, as rows may have stopped being files.
    setRows(rows_);
}

void FileSelection::setFolderCount(int folders)
{
    folders = std::max(folders, 0);
    if (folderCount_ == folders)
        return;
    folderCount_ = folders;
    emit shapeChanged();
    setRows(rows_);
}

void FileSelection::click(int row, bool toggle, bool extend)
{
    if (row < 0)
        return;
    setCurrent(row);
    if (extend) {
        // The anchor stays put while a range is extended: from anchor 3, extending to 6 selects 3
        // to 6, and then extending to 1 selects 1 to 3. With `toggle` the range is added to the
        // selection instead.
        const int from = anchor_ < 0 ? row : anchor_;
        QList<int> next = toggle ? rows_ : QList<int>();
        for (int r = std::min(from, row); r <= std::max(from, row); ++r) {
            if (!next.contains(r))
                next.append(r);
        }
        anchor_ = from;
        setRows(std::move(next));
        return;
    }
    anchor_ = row;
    if (!toggle) {
        setRows({row});
        return;
    }
    QList<int> next = rows_;
    if (!next.removeOne(row))
        next.append(row);
    setRows(std::move(next));
}

bool FileSelection::key(int key, int modifiers)
{
    const auto held = Qt::KeyboardModifiers(modifiers) & ~Qt::KeypadModifier;
    const bool ctrl = held.testFlag(Qt::ControlModifier);
    const bool shift = held.testFlag(Qt::ShiftModifier);
    if (held & ~(Qt::ControlModifier | Qt::ShiftModifier))
        return false;
    if (key == Qt::Key_A && ctrl && !shift) {
        selectAll();
        return true;
    }
    // Counts as handled even when the current row is no file and nothing is toggled.
    if (key == Qt::Key_Space && !shift) {
        if (isFile(current_))
            click(current_, true, false);
        return true;
    }
    const int row = RowKeys::rowAfter(key, current_, rowCount_);
    if (row == -1)
        return false;
    if (rowCount_ == 0)
        return true;
    // Ctrl alone moves the current row and leaves the selection, so Space can then pick scattered
    // rows.
    if (ctrl && !shift)
        setCurrent(row);
    else
        click(row, ctrl, shift);
    return true;
}

void FileSelection::selectAll()
{
    QList<int> all;
    for (int r = folderCount_; r < rowCount_; ++r)
        all.append(r);
    setRows(std::move(all));
}

void FileSelection::clear()
{
    anchor_ = -1;
    setCurrent(-1);
    setRows({});
}

void FileSelection::setCurrent(int row)
{
    if (current_ == row)
        return;
    current_ = row;
    emit currentChanged();
}

void FileSelection::setRows(QList<int> rows)
{
    // `rows` is a copy, so passing rows_ itself still lets the comparison below see what was
    // dropped.
    rows.removeIf([this](int row) { return !isFile(row); });
    std::sort(rows.begin(), rows.end());
    if (rows == rows_)
        return;
    rows_ = std::move(rows);
    emit changed();
}

} // namespace sorv
