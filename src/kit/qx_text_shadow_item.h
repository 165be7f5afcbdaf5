#pragma once

// A line of text's soft shadow, as a Qt Quick item: the text as a Text item with the same font
// draws it (its baseline at the font's ascent), softShadowReach(blur) in from the item's top left
// corner, blurred (soft_shadow.h), in `color`. Place it that far up and left of the text, moved
// by the shadow's offset; its implicit size holds the whole shadow.
//
// Threads: GUI thread, except paint(), which the scene graph calls on its render thread while the
// GUI thread waits.

#include <QColor>
#include <QFont>
#include <QQuickPaintedItem>
#include <QString>

namespace sorv {

class QXTextShadowItem : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(qreal blur READ blur WRITE setBlur NOTIFY changed)
    // How far the shadow reaches past the text on each side.
    Q_PROPERTY(qreal reach READ reach NOTIFY changed)

public:
    explicit QXTextShadowItem(QQuickItem* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    QFont font() const { return font_; }
    void setFont(const QFont& font);
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    qreal blur() const { return blur_; }
    void setBlur(qreal blur);
    qreal reach() const;
    void paint(QPainter* painter) override;

signals:
    void changed();

private:
    void changedLook();

    QString text_;
    QFont font_;
    QColor color_ = Qt::black;
    qreal blur_ = 10;
};

} // namespace sorv
