#pragma once

// The painting of a sketch row as a Qt Quick item. It paints from its properties only.
//
// Threads: GUI thread, except paint(), which the scene graph calls on its render thread while the
// GUI thread waits.

#include "store/model/sorv_recording.h"

#include <QColor>
#include <QQuickPaintedItem>
#include <QVariant>

namespace sorv {

// The sketch row's painting: the takes drawn in the style of the sketch's own vibe, with the
// preview playhead's spotlight. `sketch` holds a SorvRecording.
class SketchPreviewItem : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QVariant sketch READ sketch WRITE setSketch NOTIFY changed)
    Q_PROPERTY(QColor baseColor READ baseColor WRITE setBaseColor NOTIFY changed)
    // Undefined for no playhead.
    Q_PROPERTY(QVariant cursorFrac READ cursorFrac WRITE setCursorFrac NOTIFY changed)
public:
    explicit SketchPreviewItem(QQuickItem* parent = nullptr);
    QVariant sketch() const { return sketch_; }
    void setSketch(const QVariant& v);
    QColor baseColor() const { return baseColor_; }
    void setBaseColor(const QColor& c);
    QVariant cursorFrac() const { return cursorFrac_; }
    void setCursorFrac(const QVariant& v);
    void paint(QPainter* painter) override;

signals:
    void changed();

private:
    QVariant sketch_;
    QColor baseColor_ = Qt::white;
    QVariant cursorFrac_;
};

} // namespace sorv
