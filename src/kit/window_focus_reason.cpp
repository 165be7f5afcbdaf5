/*
 * Remembers why focus last moved within one window, by filtering the application's events. One
 * watcher serves each window: of() looks among the window's direct children before making one,
 * which the window then owns and deletes.
 */
#include "kit/window_focus_reason.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QQuickItem>
#include <QQuickWindow>

namespace sorv {

WindowFocusReason& WindowFocusReason::of(QQuickWindow& window)
{
    auto* found = window.findChild<WindowFocusReason*>(QString(), Qt::FindDirectChildrenOnly);
    return found ? *found : *new WindowFocusReason(window);
}

WindowFocusReason::WindowFocusReason(QQuickWindow& window) : QObject(&window), window_(window)
{
    // Focus events go straight to the items: only the application sees them all.
    QCoreApplication::instance()->installEventFilter(this);
}

bool WindowFocusReason::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        auto* item = qobject_cast<QQuickItem*>(watched);
        // The filter sees the items of other windows too, so those are left out here.
        if (item && item->window() == &window_)
            last_ = static_cast<QFocusEvent*>(event)->reason();
    }
    // False lets the event travel on to its item.
    return false;
}

} // namespace sorv
