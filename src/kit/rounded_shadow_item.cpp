/*
 * Paints the shadow over the item's whole size from the radius held here and the inherited blur
 * and colour, keeping the blurred picture between paints.
 */
#include "kit/rounded_shadow_item.h"

#include "kit/assign_if_changed.h"

#include <QPainter>
#include <QQuickWindow>

namespace sorv {

RoundedShadowItem::RoundedShadowItem(QQuickItem* parent) : SoftShadowItem(parent)
{}

void RoundedShadowItem::setRadius(qreal radius)
{
    if (assignIfChanged(radius_, radius))
        changedLook();
}

void RoundedShadowItem::paint(QPainter* painter)
{
    // An item outside a window has no pixel ratio to ask for.
    const double dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    paintRoundedShadow(*painter, size(), radius_, dpr, blur_, color_, picture_);
}

} // namespace sorv
