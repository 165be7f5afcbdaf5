#pragma once

// What the canvas's Qt Quick items follow: one finger of a touch, and the frames their window
// shows.
//
// Threads: GUI thread.

#include <QEventPoint>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTouchEvent>

namespace sorv {

// Follows one finger of a touch event: the first that presses is tracked until it lifts; the
// others are ignored. A cancelled touch counts as lifted where it was.
template <typename Press, typename Move, typename Lift>
void followFinger(QTouchEvent* event, int& id, Press press, Move move, Lift lift)
{
    event->accept();
    for (const QEventPoint& pt : event->points()) {
        if (id < 0 && pt.state() == QEventPoint::Pressed) {
            id = pt.id();
            press(pt);
            continue;
        }
        if (pt.id() != id)
            continue;
        if (pt.state() == QEventPoint::Released) {
            id = -1;
            lift(pt);
        } else if (pt.state() == QEventPoint::Updated) {
            move(pt);
        }
    }
}

// Calls `shown` after each frame the item's window shows.
template <typename Item>
void followShownFrames(Item* item, void (Item::*shown)())
{
    QObject::connect(item, &QQuickItem::windowChanged, item, [item, shown](QQuickWindow* w) {
        if (w)
            QObject::connect(w, &QQuickWindow::frameSwapped, item, shown, Qt::UniqueConnection);
    });
}

} // namespace sorv
