#include "kit/rounded_shadow_item.h"

#include "kit/assign_if_changed.h"

#include <QPainter>
#include <QQuickWindow>

namespace sorv {

RoundedShadowItem::RoundedShadowItem(QQuickItem* parent) : QQuickPaintedItem(parent)
{}

void RoundedShadowItem::setColor(const QColor& color)
{
    if (assignIfChanged(color_, color))
        changedLook();
}

void RoundedShadowItem::setBlur(qreal blur)
{
    if (assignIfChanged(blur_, blur))
        changedLook();
}

void RoundedShadowItem::setRadius(qreal radius)
{
    if (assignIfChanged(radius_, radius))
        changedLook();
}

qreal RoundedShadowItem::reach() const
{
    return softShadowReach(blur_);
}

void RoundedShadowItem::changedLook()
{
    emit changed();
    update();
}

void RoundedShadowItem::paint(QPainter* painter)
{
    const double dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    paintRoundedShadow(*painter, size(), radius_, dpr, blur_, color_, picture_);
}

} // namespace sorv
