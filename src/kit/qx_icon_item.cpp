#include "kit/qx_icon_item.h"

#include "kit/assign_if_changed.h"
#include "kit/symbol_icons.h"

#include <QFile>
#include <QPainter>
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
    QSvgRenderer renderer(tintedIconSvg(file.readAll(), *icon, color_));
    const double side = std::min(width(), height());
    renderer.render(painter, QRectF((width() - side) / 2, (height() - side) / 2, side, side));
}

} // namespace sorv
