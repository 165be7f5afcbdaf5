#pragma once

// A tinted system symbol from the kit's bundled icons, as a Qt Quick item. It paints from its
// properties only.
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
public:
    explicit QXIconItem(QQuickItem* parent = nullptr);
    QString symbol() const { return symbol_; }
    void setSymbol(const QString& s);
    QColor color() const { return color_; }
    void setColor(const QColor& c);
    bool known() const;
    void paint(QPainter* painter) override;

signals:
    void symbolChanged();
    void colorChanged();

private:
    QString symbol_;
    QColor color_ = Qt::white;
};

} // namespace sorv
