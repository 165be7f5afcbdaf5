#pragma once

// Checks for an item that lies over a view (a pull-out tab): it covers none of the items a user
// must see and moves none of them. For tests of QML views and journeys. Main thread.

#include <QList>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <utility>

namespace sorv::test {

// Every item at or below `root`, in the visual tree (delegates and popups of the overlay included).
inline void collectItems(QQuickItem* root, QList<QQuickItem*>& out)
{
    out.append(root);
    for (QQuickItem* child : root->childItems())
        collectItems(child, out);
}

inline QRectF sceneRect(const QQuickItem* item)
{
    return item->mapRectToScene(item->boundingRect());
}

// Where items lay in the window.
using ItemPlaces = QList<std::pair<QPointer<QQuickItem>, QRectF>>;

// Where each visible item at or below `root` lies that is named, or named one of `names` when given.
inline ItemPlaces placesOfNamedItems(QQuickItem* root, const QStringList& names = {})
{
    QList<QQuickItem*> items;
    collectItems(root, items);
    ItemPlaces places;
    for (QQuickItem* item : items)
        if (item->isVisible() && !item->objectName().isEmpty() &&
            (names.isEmpty() || names.contains(item->objectName())))
            places.append({item, sceneRect(item)});
    return places;
}

// Each item of `places` that is still there and visible lies where it lay, but `overlay` and its own.
inline void expectInPlace(const ItemPlaces& places, const QQuickItem* overlay)
{
    for (const auto& [item, rect] : places) {
        if (item && item->isVisible() && !(overlay && (item == overlay || overlay->isAncestorOf(item)))) {
            const QRectF now = sceneRect(item);
            EXPECT_EQ(now, rect) << item->objectName().toStdString() << " lies at " << now.x() << "," << now.y()
                                 << " " << now.width() << "x" << now.height() << ", not at " << rect.x() << ","
                                 << rect.y() << " " << rect.width() << "x" << rect.height();
        }
    }
}

// `overlay` covers none of the visible items named `name` at or below `root`, of which there is
// at least one.
inline void expectClearOf(const QQuickItem* overlay, QQuickItem* root, const QString& name)
{
    QList<QQuickItem*> items;
    collectItems(root, items);
    int checked = 0;
    for (QQuickItem* item : items) {
        if (item->objectName() != name || !item->isVisible())
            continue;
        ++checked;
        EXPECT_FALSE(sceneRect(overlay).intersects(sceneRect(item)))
            << name.toStdString() << " at y " << sceneRect(item).y();
    }
    EXPECT_GT(checked, 0) << name.toStdString();
}

} // namespace sorv::test
