/*
 * Draws four Qt Quick items from their stored properties. Most setters go through one helper that
 * stores a value only if it differs and reports whether it did, so repeating a value costs neither
 * a signal nor a repaint. A setter never draws: it asks for an update, and paint later reads the
 * properties as they then stand. Only the gem depends on time, which is handed to it from outside
 * as a property.
 */
#include "kit/kit_painted_items.h"

#include "canvas/waveform_preview.h"
#include "kit/gem_view_pose.h"
#include "kit/node_tab.h"
#include "kit/symbol_icons.h"

#include <QDateTime>
#include <QFile>
#include <QPainter>
#include <QSvgRenderer>
#include <QTimeZone>

#include <cmath>

namespace sorv {

namespace {

Rgba rgbaOf(const QColor& c)
{
    // Converted once up front, so a colour held as HSV or HSL isn't converted again for each
    // component.
    const QColor rgb = c.toRgb();
    return Rgba{rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()};
}

template <class T>
bool assign(T& field, const T& value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

} // namespace

QXIconItem::QXIconItem(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setImplicitSize(18, 18);
}

void QXIconItem::setSymbol(const QString& s)
{
    if (assign(symbol_, s)) {
        emit symbolChanged();
        update();
    }
}

void QXIconItem::setColor(const QColor& c)
{
    if (assign(color_, c)) {
        emit colorChanged();
        update();
    }
}

bool QXIconItem::known() const
{
    // The same lookup paint makes, so false here means paint stops before it opens a file.
    return iconForSymbol(symbol_).has_value();
}

void QXIconItem::paint(QPainter* painter)
{
    const auto icon = iconForSymbol(symbol_);
    if (!icon)
        return;
    QFile file(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(icon->file)));
    if (!file.open(QIODevice::ReadOnly))
        return;
    // The colour is worked into the SVG data before it is parsed, so every repaint reads and
    // parses the icon again.
    QSvgRenderer renderer(tintedIconSvg(file.readAll(), *icon, color_));
    const double side = std::min(width(), height());
    // The largest centred square that fits: a 30 by 18 item draws an 18 by 18 icon at x 6, y 0.
    renderer.render(painter, QRectF((width() - side) / 2, (height() - side) / 2, side, side));
}

QXDiamondItem::QXDiamondItem(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setImplicitSize(34, 48);
}

void QXDiamondItem::setTint(const QColor& c)
{
    if (assign(tint_, c)) {
        emit changed();
        update();
    }
}

void QXDiamondItem::setPeriod(double p)
{
    if (assign(period_, p)) {
        emit changed();
        update();
    }
}

void QXDiamondItem::setFloorShadow(bool on)
{
    if (assign(floorShadow_, on)) {
        emit changed();
        update();
    }
}

void QXDiamondItem::setPose(const QVariant& pose)
{
    if (assign(pose_, pose)) {
        emit changed();
        update();
    }
}

void QXDiamondItem::setReduceMotion(bool on)
{
    if (assign(reduceMotion_, on)) {
        emit changed();
        update();
    }
}

void QXDiamondItem::setTime(double t)
{
    if (assign(time_, t)) {
        emit timeChanged();
        // A gem held still keeps the new time and signals it, but its picture doesn't depend on
        // the clock, so no repaint is asked for.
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
    // Built on the first call and kept. The difference is taken in milliseconds, so fractions
    // survive: 1500 ms after the reference gives 1.5.
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return double(reference.msecsTo(QDateTime::currentDateTimeUtc())) / 1000.0;
}

std::optional<QXDiamond::Pose> QXDiamondItem::fixedPose() const
{
    if (!pose_.isValid() || pose_.isNull())
        return std::nullopt;
    // A value that can't be turned into a map gives an empty one, so it counts as no pose, just as
    // an empty object does.
    const QVariantMap m = pose_.toMap();
    if (m.isEmpty())
        return std::nullopt;
    QXDiamond::Pose p;
    // A key left out keeps the default of Pose, so an object with only spin leaves the other four
    // as they were; a key whose value isn't a number reads as 0.
    const auto read = [&m](const char* key, double fallback) {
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
    // Pose, Reduce Motion, period and time are settled into one frame here, so the drawing call
    // gets a finished pose and halo.
    const GemViewFrame frame = gemViewFrame(fixedPose(), reduceMotion_, period_, time_);
    painter->setRenderHint(QPainter::Antialiasing);
    QXDiamond::drawGem(*painter, width(), height(), frame.pose, rgbaOf(tint_), frame.halo, floorShadow_, std::nullopt);
}

QXNotchedTabItem::QXNotchedTabItem(QQuickItem* parent) : QQuickPaintedItem(parent)
{}

void QXNotchedTabItem::setDepth(double d)
{
    if (assign(depth_, d)) {
        emit changed();
        update();
    }
}

void QXNotchedTabItem::setColor(const QColor& c)
{
    if (assign(color_, c)) {
        emit changed();
        update();
    }
}

void QXNotchedTabItem::paint(QPainter* painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(QXNotchedTab::path(QRectF(0, 0, width(), height()), depth_), color_);
}

SketchPreviewItem::SketchPreviewItem(QQuickItem* parent) : QQuickPaintedItem(parent)
{}

void SketchPreviewItem::setSketch(const QVariant& v)
{
    // There is no comparison here, unlike in the other setters: every assignment signals and
    // repaints, even with the same sketch.
    sketch_ = v;
    emit changed();
    update();
}

void SketchPreviewItem::setBaseColor(const QColor& c)
{
    if (assign(baseColor_, c)) {
        emit changed();
        update();
    }
}

void SketchPreviewItem::setCursorFrac(const QVariant& v)
{
    if (assign(cursorFrac_, v)) {
        emit changed();
        update();
    }
}

void SketchPreviewItem::paint(QPainter* painter)
{
    // An unset value, or one that can't be read as a recording, leaves the item blank.
    if (!sketch_.canConvert<SorvRecording>())
        return;
    const SorvRecording sketch = sketch_.value<SorvRecording>();
    WaveformPreview preview;
    preview.layers = sketch.layerSnapshots;
    // A sketch that came in as a file has no takes yet, only its overview: that is its picture.
    if (preview.layers.empty() && !sketch.waveform.empty()) {
        WaveformLayer whole;
        whole.lengthSamples = sketch.lengthSamples;
        whole.sampleRate = sketch.sampleRate;
        whole.strokes = WaveformStroke::normalized(sketch.waveform).first;
        preview.layers.push_back(std::move(whole));
    }
    // Kept at 1 or more, so a sketch of 0 samples never passes on a total of zero.
    preview.totalSamples = std::max<std::int64_t>(sketch.lengthSamples, 1);
    preview.baseColor = rgbaOf(baseColor_);
    preview.style = styleOf(sketch.vibe);
    if (cursorFrac_.isValid() && !cursorFrac_.isNull())
        preview.cursorFrac = cursorFrac_.toDouble();
    painter->setRenderHint(QPainter::Antialiasing);
    preview.render(*painter, size());
}

} // namespace sorv
