/*
 * Paints one symbol's SVG, either tinted or as a blurred shadow. A setter signals and asks for a
 * repaint when the new value differs. paint() looks up the icon, reads its file and tints it anew
 * each time, so no drawing is kept between paints.
 */
#include "kit/qx_icon_item.h"

#include "kit/assign_if_changed.h"
#include "kit/soft_shadow.h"
#include "kit/symbol_icons.h"

#include <QFile>
#include <QPainter>
#include <QQuickWindow>
#include <QSvgRenderer>

#include <algorithm>

namespace sorv {

QXIconItem::QXIconItem(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setImplicitSize(18, 18);
}

void QXIconItem::setSymbol(const QString& s)
{
    if (assignIfChanged(symbol_, s)) {
        emit symbolChanged();
        update();
    }
}

void QXIconItem::setColor(const QColor& c)
{
    if (assignIfChanged(color_, c)) {
        emit colorChanged();
        update();
    }
}

void QXIconItem::setBlur(qreal blur)
{
    if (assignIfChanged(blur_, blur)) {
        emit blurChanged();
        update();
    }
}

bool QXIconItem::known() const
{
    return iconForSymbol(symbol_).has_value();
}

void QXIconItem::paint(QPainter* painter)
{
    const auto icon = iconForSymbol(symbol_);
    if (!icon)
        return;
    QFile file(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(icon->file)));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray svg = file.readAll();
    if (blur_ <= 0) {
        QSvgRenderer renderer(tintedIconSvg(svg, *icon, color_));
        const double side = std::min(width(), height());
        // The largest centred square: in a 40 by 18 item the side is 18 and the symbol starts at x
        // = 11, y = 0.
        renderer.render(painter, QRectF((width() - side) / 2, (height() - side) / 2, side, side));
        return;
    }
    QSvgRenderer renderer(tintedIconSvg(svg, *icon, Qt::black));
    // The reach comes off both sides to leave the blur room inside the item; an item no bigger
    // than that draws nothing.
    const double side = std::min(width(), height()) - 2 * softShadowReach(blur_);
    if (side <= 0)
        return;
    const QRectF at((width() - side) / 2, (height() - side) / 2, side, side);
    const double dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    painter->drawImage(QPointF(0, 0), softShadow(size(), dpr, blur_, color_, [&](QPainter& p) { renderer.render(&p, at); }));
}

} // namespace sorv
