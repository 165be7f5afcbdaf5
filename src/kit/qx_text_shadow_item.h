#pragma once

// A line of text's soft shadow, as a Qt Quick item: the text as a Text item with the same font
// draws it (its baseline at the font's ascent), softShadowReach(blur) in from the item's top left
// corner, blurred by `blur` in `color` (soft_shadow_item.h). Place it that far up and left of the text, moved
// by the shadow's offset; its implicit size holds the whole shadow.
//
// Threads: GUI thread, except paint(), which the scene graph calls on its render thread while the
// GUI thread waits.

#include "kit/soft_shadow_item.h"

#include <QFont>
#include <QString>

namespace sorv {

class QXTextShadowItem : public sorv::SoftShadowItem { // qualified: the QML type registry reads the name as written
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY changed)

public:
    explicit QXTextShadowItem(QQuickItem* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    QFont font() const { return font_; }
    void setFont(const QFont& font);
    void paint(QPainter* painter) override;

protected:
    // Sizes the item to hold the whole shadow of the text.
    void changedLook() override;

private:
    QString text_;
    QFont font_;
};

} // namespace sorv
