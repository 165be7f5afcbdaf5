#include "screens/library/file_selection.h"

#include <algorithm>

namespace sorv {

void FileSelection::click(int row, bool toggle, bool extend)
{
    if (row < 0)
        return;
    if (extend) {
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

void FileSelection::selectAll(int count)
{
    QList<int> all;
    for (int r = 0; r < count; ++r)
        all.append(r);
    setRows(std::move(all));
}

void FileSelection::clear()
{
    anchor_ = -1;
    setRows({});
}

void FileSelection::setRows(QList<int> rows)
{
    std::sort(rows.begin(), rows.end());
    if (rows == rows_)
        return;
    rows_ = std::move(rows);
    emit changed();
}

} // namespace sorv
