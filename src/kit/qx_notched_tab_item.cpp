/*
 * Fills the notched path for the item's size and depth in one colour; a setter given the value
 * already held neither signals nor repaints.
 */
#include "kit/qx_notched_tab_item.h"

#include "kit/assign_if_changed.h"
#include "kit/discovery_tab_model.h"

#include <QPainter>

namespace sorv {

QXNotchedTabItem::QXNotchedTabItem(QQuickItem* parent) : QQuickPaintedItem(parent)
{}

void QXNotchedTabItem::setDepth(double d)
{
    if (assignIfChanged(depth_, d)) {
        emit changed();
        update();
    }
}

void QXNotchedTabItem::setColor(const QColor& c)
{
    if (assignIfChanged(color_, c)) {
        emit changed();
        update();
    }
}

void QXNotchedTabItem::paint(QPainter* painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    // Built anew from the current size, so no stored path can go stale.
    painter->fillPath(QXNotchedTab::path(QRectF(0, 0, width(), height()), depth_), color_);
}

} // namespace sorv
