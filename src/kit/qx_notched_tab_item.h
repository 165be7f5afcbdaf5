#pragma once

// The notched plate of a node tab as a Qt Quick item. It paints from its properties only.
//
// Threads: GUI thread, except paint(), which the scene graph calls on its render thread while the
// GUI thread waits.

#include <QColor>
#include <QQuickPaintedItem>

namespace sorv {

class QXNotchedTabItem : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(double depth READ depth WRITE setDepth NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
public:
    explicit QXNotchedTabItem(QQuickItem* parent = nullptr);
    double depth() const { return depth_; }
    void setDepth(double d);
    QColor color() const { return color_; }
    void setColor(const QColor& c);
    void paint(QPainter* painter) override;

signals:
    void changed();

private:
    double depth_ = 13;
    QColor color_ = Qt::white;
};

} // namespace sorv
