/*
 * Filters the window's events ahead of its own handling and compares each mouse press with the
 * item that has the active focus. Every path returns false, so no event is consumed.
 */
#include "kit/editing_focus.h"

#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>

namespace sorv {

EditingFocus::EditingFocus(QQuickWindow& window) : QObject(&window)
{
    window.installEventFilter(this);
}

bool EditingFocus::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonPress)
        return false;
    auto* window = qobject_cast<QQuickWindow*>(watched);
    QQuickItem* focused = window ? window->activeFocusItem() : nullptr;
    // Text inputs and editors take input-method events; nothing else that holds the keyboard does.
    if (!focused || !focused->flags().testFlag(QQuickItem::ItemAcceptsInputMethod))
        return false;
    const QPointF at = static_cast<QMouseEvent*>(event)->scenePosition();
    // contains() expects the item's own coordinates, hence the mapping; a press inside the field
    // keeps its focus.
    if (!focused->contains(focused->mapFromScene(at)))
        focused->setFocus(false, Qt::MouseFocusReason);
    return false;
}

} // namespace sorv
