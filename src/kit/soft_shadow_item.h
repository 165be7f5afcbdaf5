#pragma once

// What the kit's drawn shadows share as Qt Quick items: the shadow's `color`, its `blur` (a
// Gaussian of deviation blur / 2, soft_shadow.h) and how far it reaches past what casts it. A
// change to any of them is announced once by `changed` and repaints; a subclass that sizes itself
// by them does so in changedLook().
//
// Threads: GUI thread, except a subclass's paint(), which the scene graph calls on its render
// thread while the GUI thread waits.

#include <QColor>
#include <QQuickPaintedItem>

namespace sorv {

class SoftShadowItem : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(qreal blur READ blur WRITE setBlur NOTIFY changed)
    // How far the shadow reaches past its caster on each side.
    Q_PROPERTY(qreal reach READ reach NOTIFY changed)

public:
    explicit SoftShadowItem(QQuickItem* parent = nullptr);

    QColor color() const { return color_; }
    void setColor(const QColor& color);
    qreal blur() const { return blur_; }
    void setBlur(qreal blur);
    qreal reach() const;

signals:
    void changed();

protected:
    // Something the picture depends on changed: announces it and repaints.
    virtual void changedLook();

    QColor color_ = Qt::black;
    qreal blur_ = 10;
};

} // namespace sorv
