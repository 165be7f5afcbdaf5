#pragma once

// The kit's drawn pieces as Qt Quick items: a tinted symbol icon, the gem, the notched plate of
// a node tab, and the painting of a sketch row. Each paints from its properties only.

#include "canvas/qx_diamond.h"
#include "store/sorv_recording.h"

#include <QColor>
#include <QQuickPaintedItem>
#include <QVariant>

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

// The gem as a self-animating view: with no `pose` it turns once per `period` and bobs from the
// clock (the QML wrapper redraws it every frame); a pose or Reduce Motion holds it still.
class QXDiamondItem : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QColor tint READ tint WRITE setTint NOTIFY changed)
    Q_PROPERTY(double period READ period WRITE setPeriod NOTIFY changed)
    Q_PROPERTY(bool floorShadow READ floorShadow WRITE setFloorShadow NOTIFY changed)
    // Undefined, or an object {spin, bob, halo, haloSize, breath}.
    Q_PROPERTY(QVariant pose READ pose WRITE setPose NOTIFY changed)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY changed)
    Q_PROPERTY(bool animated READ animated NOTIFY changed)
    // Seconds since the reference date that the drawing is for; the wrapper sets it per frame.
    Q_PROPERTY(double time READ time WRITE setTime NOTIFY timeChanged)
public:
    explicit QXDiamondItem(QQuickItem* parent = nullptr);
    QColor tint() const { return tint_; }
    void setTint(const QColor& c);
    double period() const { return period_; }
    void setPeriod(double p);
    bool floorShadow() const { return floorShadow_; }
    void setFloorShadow(bool on);
    QVariant pose() const { return pose_; }
    void setPose(const QVariant& pose);
    bool reduceMotion() const { return reduceMotion_; }
    void setReduceMotion(bool on);
    bool animated() const;
    double time() const { return time_; }
    void setTime(double t);
    Q_INVOKABLE static double referenceSeconds();
    void paint(QPainter* painter) override;

signals:
    void changed();
    void timeChanged();

private:
    std::optional<QXDiamond::Pose> fixedPose() const;

    QColor tint_ = Qt::white;
    double period_ = 3.2;
    bool floorShadow_ = false;
    QVariant pose_;
    bool reduceMotion_ = false;
    double time_ = 0;
};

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
