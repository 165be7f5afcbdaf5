#pragma once

// A rounded shape's soft drop shadow as one drawn picture (soft_shadow.h): the shape, `radius` at
// its corners, blurred by `blur` (a Gaussian of deviation blur / 2) in `color`. The item is the
// shadow's whole extent: the shape stands `reach` in from each of its sides. One picture, blended
// once over what lies beneath, keeps a wide blur's faint outer reach that a stack of translucent
// copies would round away, on a dark background above all. SorvShadow places it.
//
// Threads: GUI thread, except paint(), which the scene graph calls on its render thread while the
// GUI thread waits.

#include "kit/soft_shadow.h"

#include <QColor>
#include <QQuickPaintedItem>

namespace sorv {

class RoundedShadowItem : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(qreal blur READ blur WRITE setBlur NOTIFY changed)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY changed)
    // How far the shadow reaches past the shape on each side.
    Q_PROPERTY(qreal reach READ reach NOTIFY changed)

public:
    explicit RoundedShadowItem(QQuickItem* parent = nullptr);

    QColor color() const { return color_; }
    void setColor(const QColor& color);
    qreal blur() const { return blur_; }
    void setBlur(qreal blur);
    qreal radius() const { return radius_; }
    void setRadius(qreal radius);
    qreal reach() const;
    void paint(QPainter* painter) override;

signals:
    void changed();

private:
    void changedLook();

    QColor color_ = Qt::black;
    qreal blur_ = 10;
    qreal radius_ = 0;
    RoundedShadowPicture picture_; // touched only by paint()
};

} // namespace sorv
