/*
 * Paints the gem as a Qt Quick item. The setters store a value and, when it changed, notify and
 * ask for a repaint; paint then works out the frame afresh from the fixed pose, the reduced motion
 * flag, the period and the time. The item runs no timer of its own here: the gem moves as setTime
 * is called.
 */
#include "kit/qx_diamond_item.h"

#include "kit/assign_if_changed.h"
#include "kit/gem_view_pose.h"
#include "look/rgba.h"

#include <QDateTime>
#include <QPainter>
#include <QTimeZone>

namespace sorv {

QXDiamondItem::QXDiamondItem(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setImplicitSize(34, 48);
}

void QXDiamondItem::setTint(const QColor& c)
{
    if (assignIfChanged(tint_, c)) {
        emit changed();
        update();
    }
}

void QXDiamondItem::setPeriod(double p)
{
    if (assignIfChanged(period_, p)) {
        emit changed();
        update();
    }
}

void QXDiamondItem::setFloorShadow(bool on)
{
    if (assignIfChanged(floorShadow_, on)) {
        emit changed();
        update();
    }
}

void QXDiamondItem::setPose(const QVariant& pose)
{
    if (assignIfChanged(pose_, pose)) {
        emit changed();
        update();
    }
}

void QXDiamondItem::setReduceMotion(bool on)
{
    if (assignIfChanged(reduceMotion_, on)) {
        emit changed();
        update();
    }
}

void QXDiamondItem::setTime(double t)
{
    if (assignIfChanged(time_, t)) {
        emit timeChanged();
        // A fixed pose or reduced motion holds the gem still, so a new time is announced but costs
        // no repaint.
        if (animated())
            update();
    }
}

bool QXDiamondItem::animated() const
{
    return !fixedPose() && !reduceMotion_;
}

double QXDiamondItem::referenceSeconds()
{
    // Built once and kept. Dividing by 1000.0 keeps the fraction, so 1500 ms gives 1.5 s; the
    // value follows the system clock and can jump when that is set.
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return double(reference.msecsTo(QDateTime::currentDateTimeUtc())) / 1000.0;
}

std::optional<QXDiamond::Pose> QXDiamondItem::fixedPose() const
{
    if (!pose_.isValid() || pose_.isNull())
        return std::nullopt;
    const QVariantMap m = pose_.toMap();
    // A value that doesn't convert to a map gives an empty one, and so counts as no fixed pose.
    if (m.isEmpty())
        return std::nullopt;
    QXDiamond::Pose p;
    const auto read = [&m](const char* key, double fallback) {
        // A missing key keeps the pose's default, so a map with only "spin" fixes the gem with
        // every other value at rest.
        return m.contains(QLatin1String(key)) ? m.value(QLatin1String(key)).toDouble() : fallback;
    };
    p.spin = read("spin", p.spin);
    p.bob = read("bob", p.bob);
    p.halo = read("halo", p.halo);
    p.haloSize = read("haloSize", p.haloSize);
    p.breath = read("breath", p.breath);
    return p;
}

void QXDiamondItem::paint(QPainter* painter)
{
    const GemViewFrame frame = gemViewFrame(fixedPose(), reduceMotion_, period_, time_);
    painter->setRenderHint(QPainter::Antialiasing);
    QXDiamond::drawGem(*painter, width(), height(), frame.pose, fromQColor(tint_), frame.halo, floorShadow_, std::nullopt);
}

} // namespace sorv
