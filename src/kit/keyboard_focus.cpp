/*
 * Follows one item's active focus and turns each change into the shown flag: the slot asks the
 * window's reason tracker how focus last moved, and a signal goes out only when the answer
 * differs.
 */
#include "kit/keyboard_focus.h"

#include "kit/window_focus_reason.h"

#include <QQuickWindow>

namespace sorv {

void KeyboardFocus::setItem(QQuickItem* item)
{
    if (item_ == item)
        return;
    // The old connections go first, or the previous item's focus changes would still re-evaluate
    // the flag.
    disconnect(watching_);
    disconnect(placed_);
    item_ = item;
    if (item_) {
        watching_ = connect(item_, &QQuickItem::activeFocusChanged, this, &KeyboardFocus::activeFocusChanged);
        // The window's reasons are followed from before the item's first focus.
        placed_ = connect(item_, &QQuickItem::windowChanged, this, [](QQuickWindow* window) {
            if (window)
                WindowFocusReason::of(*window);
        });
        if (item_->window())
            WindowFocusReason::of(*item_->window());
    }
    // The new item may already hold the focus.
    activeFocusChanged();
    emit itemChanged();
}

void KeyboardFocus::activeFocusChanged()
{
    QQuickWindow* window = item_ && item_->hasActiveFocus() ? item_->window() : nullptr;
    setShown(window && byKeyboard(WindowFocusReason::of(*window).last()));
}

void KeyboardFocus::setShown(bool shown)
{
    if (shown_ == shown)
        return;
    shown_ = shown;
    emit shownChanged();
}

} // namespace sorv
