#pragma once

// Finding a view's items by name and pointing at them, for tests of QML views. Main thread.

#include <QList>
#include <QPoint>
#include <QPointF>
#include <QQuickItem>
#include <QString>
#include <QTest>
#include <QVariant>
#include <QWindow>

#include <functional>

namespace sorv::test {

// The first item named `name` at or below `item`, searched through the visual tree: a Repeater's
// and a view's delegates have no QObject parent there, so findChild misses them.
inline QQuickItem* findItem(QQuickItem* item, const QString& name)
{
    if (!item)
        return nullptr;
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findItem(child, name))
            return found;
    return nullptr;
}

// The first visible item at or below `item` whose `property` holds `value` (a row's "label", a
// card's "title"), searched through the visual tree; a hidden item's subtree is passed over.
inline QQuickItem* withProperty(QQuickItem* item, const char* property, const QVariant& value)
{
    if (!item || !item->isVisible())
        return nullptr;
    if (item->property(property) == value)
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = withProperty(child, property, value))
            return found;
    return nullptr;
}

// Every visible item at or below `item` for which `match` holds, in the visual tree's order; a
// hidden item's subtree is passed over.
inline QList<QQuickItem*> visibleItemsWhere(QQuickItem* item, const std::function<bool(const QQuickItem*)>& match)
{
    QList<QQuickItem*> found;
    const std::function<void(QQuickItem*)> walk = [&](QQuickItem* at) {
        if (!at || !at->isVisible())
            return;
        if (match(at))
            found.append(at);
        for (QQuickItem* child : at->childItems())
            walk(child);
    };
    walk(item);
    return found;
}

// The first visible item named `name` at or below `item`.
inline QQuickItem* findVisibleItem(QQuickItem* item, const QString& name)
{
    return withProperty(item, "objectName", name);
}

// The first visible Qt Quick Controls button at or below `item` labelled `text` (a dialog's
// "Save", "Cancel"), which carries no name of ours.
inline QQuickItem* findButton(QQuickItem* item, const QString& text)
{
    if (!item || !item->isVisible())
        return nullptr;
    if (item->inherits("QQuickAbstractButton") && item->property("text").toString() == text)
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findButton(child, text))
            return found;
    return nullptr;
}

// Whether the popup (menu, dialog) that `item` shows in has opened: its enter transition is over,
// so the item stands where a click finds it. True for an item in no popup.
inline bool popupOpened(const QQuickItem* item)
{
    for (const QQuickItem* at = item; at; at = at->parentItem()) {
        if (!at->inherits("QQuickPopupItem"))
            continue;
        const QObject* popup = at->parent();
        return popup && popup->inherits("QQuickPopup") && popup->property("opened").toBool();
    }
    return true;
}

// The centre of the last word of a Text item's one line of monospaced text (its letters all of one
// width), centred in the item's box, in its window's coordinates: "RETRY" at the end of a line.
inline QPoint lastWordCentre(const QQuickItem* label)
{
    const QString text = label->property("text").toString();
    const qsizetype word = text.size() - 1 - text.lastIndexOf(QLatin1Char(' '));
    const double width = label->property("contentWidth").toDouble();
    const double left = (label->width() - width) / 2;
    const double x = left + width * (double(text.size()) - double(word) / 2) / double(text.size());
    return label->mapToScene(QPointF(x, label->height() / 2)).toPoint();
}

// The item's centre, in its window's coordinates.
inline QPoint centreOf(const QQuickItem* item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// A click at the item's centre.
inline void clickCentre(QWindow* window, const QQuickItem* item, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseClick(window, button, {}, centreOf(item));
}

} // namespace sorv::test
