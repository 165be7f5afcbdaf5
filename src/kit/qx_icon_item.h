#pragma once

// A tinted system symbol from the kit's bundled icons, as a Qt Quick item. It paints from its
// properties only. With a `blur`, it is the symbol's soft shadow instead: the symbol drawn
// softShadowReach(blur) in from each side and blurred (soft_shadow.h), in `color`.
//
// Threads: GUI thread, except paint(), which the scene graph calls on its render thread while the
// GUI thread waits.

#include <QColor>
#include <QQuickPaintedItem>
#include <QString>

namespace sorv {

class QXIconItem : public QQuickPaintedItem {
    Q_OBJECT
    // A system symbol name ("play.fill", "trash" …); an unknown name draws nothing.
    Q_PROPERTY(QString symbol READ symbol WRITE setSymbol NOTIFY symbolChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(bool known READ known NOTIFY symbolChanged)
    Q_PROPERTY(qreal blur READ blur WRITE setBlur NOTIFY blurChanged)
public:
    explicit QXIconItem(QQuickItem* parent = nullptr);
    QString symbol() const { return symbol_; }
    void setSymbol(const QString& s);
    QColor color() const { return color_; }
    void setColor(const QColor& c);
    bool known() const;
    qreal blur() const { return blur_; }
    void setBlur(qreal blur);
    void paint(QPainter* painter) override;

signals:
    void symbolChanged();
    void colorChanged();
    void blurChanged();

private:
    QString symbol_;
    QColor color_ = Qt::white;
    qreal blur_ = 0;
};

} // namespace sorv
