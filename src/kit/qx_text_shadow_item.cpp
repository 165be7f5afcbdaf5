/*
 * Draws a line of text as a blurred shadow and keeps the item's implicit size in step with text,
 * font and reach.
 */
#include "kit/qx_text_shadow_item.h"

#include "kit/assign_if_changed.h"
#include "kit/soft_shadow.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QQuickWindow>

namespace sorv {

QXTextShadowItem::QXTextShadowItem(QQuickItem* parent) : SoftShadowItem(parent)
{
    // Sets the first implicit size; a virtual call made in a constructor runs this class's
    // version.
    changedLook();
}

void QXTextShadowItem::setText(const QString& text)
{
    if (assignIfChanged(text_, text))
        changedLook();
}

void QXTextShadowItem::setFont(const QFont& font)
{
    if (assignIfChanged(font_, font))
        changedLook();
}

void QXTextShadowItem::changedLook()
{
    const QFontMetricsF metrics(font_);
    setImplicitSize(metrics.horizontalAdvance(text_) + 2 * reach(), metrics.height() + 2 * reach());
    SoftShadowItem::changedLook();
}

void QXTextShadowItem::paint(QPainter* painter)
{
    if (text_.isEmpty())
        return;
    const double dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const double ascent = QFontMetricsF(font_).ascent();
    painter->drawImage(QPointF(0, 0), softShadow(size(), dpr, blur_, color_, [&](QPainter& p) {
                           p.setFont(font_);
                           p.setPen(Qt::black);
                           // drawText() takes the baseline: with a reach of 6 and an ascent of 12
                           // it lies at y = 18.
                           p.drawText(QPointF(reach(), reach() + ascent), text_);
                       }));
}

} // namespace sorv
