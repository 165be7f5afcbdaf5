/*
 * Takes the thumbnail's properties, converts them to the geometry's input and paints the shapes
 * that come back. A setter updates input_ and then calls touched, whose changed signal reaches the
 * update connected in the constructor. The shapes are computed anew in each paint from the current
 * size, so nothing cached can go stale.
 */
#include "screens/library/wave_thumb_item.h"

#include <QPainter>

namespace sorv {

namespace {

// The kit's neutral grey: sRGB white level 0.58.
const QColor kKitGrey = QColor::fromRgbF(0.58f, 0.58f, 0.58f);

// An entry that is no number becomes 0 and keeps its place, so the later bars don't shift.
std::vector<float> floats(const QVariantList& list)
{
    std::vector<float> out;
    out.reserve(std::size_t(list.size()));
    for (const QVariant& v : list)
        out.push_back(v.toFloat());
    return out;
}

// Scales the colour's own alpha instead of replacing it: a colour at 0.5 drawn at 0.45 ends at
// 0.225.
QColor withOpacity(QColor c, double opacity)
{
    c.setAlphaF(float(c.alphaF() * opacity));
    return c;
}

} // namespace

WaveThumbItem::WaveThumbItem(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    // The colours have no setter of their own; their generated property writes emit changed, and
    // this connection is what repaints them.
    connect(this, &WaveThumbItem::changed, this, [this] { update(); });
}

void WaveThumbItem::touched()
{
    emit changed();
}

void WaveThumbItem::setBins(const QVariantList& v)
{
    bins_ = v;
    input_.bins = floats(v);
    touched();
}

void WaveThumbItem::setLanes(const QVariantList& v)
{
    lanes_ = v;
    input_.lanes.clear();
    for (const QVariant& lane : v) {
        const QVariantMap m = lane.toMap();
        // A lane without "start" begins at 0 and one without "end" reaches the full width. One
        // without "bins" draws no bars but still takes its share of the height.
        input_.lanes.push_back(
            {floats(m.value("bins").toList()), m.value("start").toDouble(), m.value("end", 1.0).toDouble()});
    }
    touched();
}

void WaveThumbItem::setSections(const QVariantList& v)
{
    sections_ = v;
    input_.sections.clear();
    for (const QVariant& s : v)
        input_.sections.push_back(s.toDouble());
    touched();
}

void WaveThumbItem::setNormalizePerSection(bool on)
{
    input_.normalizePerSection = on;
    touched();
}

void WaveThumbItem::setProgress(double p)
{
    input_.progress = p;
    touched();
}

void WaveThumbItem::setShowSeams(bool on)
{
    input_.showSeams = on;
    touched();
}

void WaveThumbItem::paint(QPainter* painter)
{
    using Role = WaveThumbShape::Role;
    painter->setRenderHint(QPainter::Antialiasing);
    for (const WaveThumbShape& s : waveThumbShapes(input_, width(), height())) {
        switch (s.role) {
        case Role::midline:
            painter->setPen(QPen(withOpacity(kKitGrey, 0.35), 1));
            painter->drawLine(s.line);
            break;
        case Role::band:
            painter->fillRect(s.rect, withOpacity(kKitGrey, 0.06));
            break;
        case Role::played:
            painter->fillRect(s.rect, color_);
            break;
        case Role::unplayed:
            painter->fillRect(s.rect, withOpacity(color_, 0.45));
            break;
        case Role::seam:
            painter->setPen(QPen(withOpacity(seamColor_, 0.8), 1));
            painter->drawLine(s.line);
            break;
        case Role::head:
            painter->setPen(QPen(headColor_, 2));
            painter->drawLine(s.line);
            break;
        }
    }
}

} // namespace sorv
