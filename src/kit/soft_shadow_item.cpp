/*
 * Holds the colour and blur that a painted shadow depends on; both setters reach the virtual
 * changedLook() only when assignIfChanged reports a change, and reach() is derived from the blur
 * on each call.
 */
#include "kit/soft_shadow_item.h"

#include "kit/assign_if_changed.h"
#include "kit/soft_shadow.h"

namespace sorv {

SoftShadowItem::SoftShadowItem(QQuickItem* parent) : QQuickPaintedItem(parent)
{}

void SoftShadowItem::setColor(const QColor& color)
{
    if (assignIfChanged(color_, color))
        changedLook();
}

void SoftShadowItem::setBlur(qreal blur)
{
    if (assignIfChanged(blur_, blur))
        changedLook();
}

qreal SoftShadowItem::reach() const
{
    return softShadowReach(blur_);
}

void SoftShadowItem::changedLook()
{
    emit changed();
    update();
}

} // namespace sorv
