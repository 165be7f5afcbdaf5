/*
 * Computes the target row from the key, the current row and the count; step adds the checks on
 * modifiers and empty lists that rowAfter leaves to its callers.
 */
#include "screens/library/row_keys.h"

#include <algorithm>

namespace sorv {

int RowKeys::rowAfter(int key, int current, int count, int page)
{
    const int last = std::max(count - 1, 0);
    switch (key) {
    case Qt::Key_Up:
        return current < 0 ? 0 : std::clamp(current - 1, 0, last);
    case Qt::Key_Down:
        return current < 0 ? 0 : std::clamp(current + 1, 0, last);
    case Qt::Key_PageUp:
        return page < 1 ? -1 : current < 0 ? 0 : std::clamp(current - page, 0, last);
    case Qt::Key_PageDown:
        // With 10 rows and a page of 5, row 7 leads to 12, clamped to 9.
        return page < 1 ? -1 : current < 0 ? 0 : std::clamp(current + page, 0, last);
    case Qt::Key_Home:
        return 0;
    case Qt::Key_End:
        return last;
    default:
        return -1;
    }
}

int RowKeys::step(int key, int modifiers, int current, int count, int page) const
{
    // Keys on the numeric pad carry KeypadModifier, so it is masked out and they move like the
    // others.
    if (count <= 0 || (Qt::KeyboardModifiers(modifiers) & ~Qt::KeypadModifier))
        return -1;
    return rowAfter(key, current, count, page);
}

bool RowKeys::opensMenu(int key, int modifiers) const
{
    const auto held = Qt::KeyboardModifiers(modifiers) & ~Qt::KeypadModifier;
    return (key == Qt::Key_Menu && held == Qt::NoModifier) || (key == Qt::Key_F10 && held == Qt::ShiftModifier);
}

} // namespace sorv
