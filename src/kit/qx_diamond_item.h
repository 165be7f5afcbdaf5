#pragma once

// The gem as a Qt Quick item (QXDiamond.qml wraps it). It paints from its properties only.
//
// Threads: GUI thread, except paint(), which the scene graph calls on its render thread while the
// GUI thread waits.

#include "canvas/painters/qx_diamond.h"

#include <QColor>
#include <QQuickPaintedItem>
#include <QVariant>
#include <optional>

namespace sorv {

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

} // namespace sorv
