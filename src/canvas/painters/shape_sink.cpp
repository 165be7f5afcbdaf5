/*
 * Turns the shapes the row painters hand over into path fills or QPainter calls. The base class
 * reduces leaves, ribbons, blades, rectangles and strokes to one virtual fill(), building most of
 * them in a scratch path it reuses, so a sink need only supply the pure virtual calls. The painter
 * sink draws directly instead, and cuts long silhouettes and lines into vertical screen strips,
 * each drawn from just the points near it.
 */
#include "canvas/painters/shape_sink.h"

#include "canvas/painters/coverage_sink.h"

#include <QPainter>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>

namespace sorv {

namespace {

// Draws the shape over points lo…hi (x rising with the index) as one drawing would, where
// drawRange(a, b) draws the same kind of shape over points a…b. A long outline with several
// points per pixel makes Qt's rasteriser walk thousands of overlapping edges in every band of
// the whole shape; cut into narrow screen strips, each strip draws only the points that can
// reach it (`reach` in timeline units beyond a point, plus room for antialiasing) clipped to the
// strip. Inside a strip the outline is the same, so the pixels are too, at a fraction of the cost.
template <typename XAt, typename DrawRange>
void paintInStrips(QPainter& p, int lo, int hi, double reach, const XAt& xAt, const DrawRange& drawRange)
{
    // Strips need x to rise on screen and no rotation, since points are picked by x alone; any
    // other transform draws the shape whole.
    const QTransform t = p.transform();
    constexpr int kStrip = 32;
    constexpr int kStripPoints = 96; // a shorter outline is drawn whole
    if (hi - lo < kStripPoints || t.type() > QTransform::TxScale || !(t.m11() > 0.0) || !p.device()) {
        drawRange(lo, hi);
        return;
    }
    // For a pen 2 wide at scale 3 the margin is 2 * 3 + 3 = 9 pixels on either side of a strip.
    const double margin = reach * std::max(t.m11(), std::abs(t.m22())) + 3.0;
    const auto screen = [&](int i) { return xAt(i) * t.m11() + t.dx(); };
    const int deviceHeight = p.device()->height();
    const bool clipped = p.hasClipping();
    int first = lo;
    // Steps of exactly one strip width make the clips meet without overlapping, so a translucent
    // colour is laid on each pixel once.
    for (int left = int(std::floor(screen(lo) - margin)); left < screen(hi) + margin; left += kStrip) {
        // Stops at the last point still left of the margin, so the edge crossing into the strip is
        // kept. `first` carries over between strips because x never falls; `last` starts again
        // from it, as neighbouring strips share points.
        while (first < hi && screen(first + 1) < left - margin)
            ++first;
        int last = first;
        while (last < hi && screen(last) < left + kStrip + margin)
            ++last;
        if (last == first)
            continue;
        p.save();
        // The clip is given in the coordinates screen() computes, so the transform is dropped
        // while it is set and put back before drawing. A clip the caller had set is narrowed, not
        // replaced, and restore() stops one strip's clip from cutting the next.
        p.resetTransform();
        p.setClipRect(QRect(left, 0, kStrip, deviceHeight), clipped ? Qt::IntersectClip : Qt::ReplaceClip);
        p.setTransform(t);
        drawRange(first, last);
        p.restore();
    }
}

} // namespace

void ShapeSink::leafPath(const LeafOutline& leaf, QPainterPath& path)
{
    path.clear();
    path.moveTo(leaf.baseLeft);
    if (leaf.curved) {
        path.cubicTo(leaf.left1, leaf.left2, leaf.tip);
        // The right side is walked from the tip down while its controls are named from the base
        // up, hence right2 before right1.
        path.cubicTo(leaf.right2, leaf.right1, leaf.baseRight);
    } else {
        path.lineTo(leaf.baseRight);
        path.lineTo(leaf.tip);
    }
    path.closeSubpath();
}

// Sides a0, a1 and b0, b1 give a0, a1, b1, b0 and back to a0. An empty sideA leaves the path
// empty, whatever sideB holds.
void ShapeSink::ribbonPath(std::span<const QPointF> sideA, std::span<const QPointF> sideB, QPainterPath& path)
{
    path.clear();
    if (sideA.empty())
        return;
    path.moveTo(sideA.front());
    for (std::size_t q = 1; q < sideA.size(); ++q)
        path.lineTo(sideA[q]);
    // Tests before it decrements, so the unsigned index can't wrap when sideB is empty.
    for (std::size_t q = sideB.size(); q-- > 0;)
        path.lineTo(sideB[q]);
    path.closeSubpath();
}

// fill() gets a reference to the shared scratch path, which the next default shape overwrites: a
// sink that keeps the area must copy it.
void ShapeSink::fillLeaf(const LeafOutline& leaf, const QColor& colour)
{
    leafPath(leaf, scratch_);
    fill(scratch_, colour);
}

void ShapeSink::fillDenseSilhouette(std::span<const QPointF> top, double startX, double endX, double base,
                                    const QColor& colour)
{
    fillSilhouette(top, startX, endX, base, colour);
}

void ShapeSink::strokeDenseLine(std::span<const QPointF> line, const QPen& pen)
{
    strokeLine(line, pen);
}

void ShapeSink::fillRibbon(std::span<const QPointF> sideA, std::span<const QPointF> sideB, const QColor& colour)
{
    ribbonPath(sideA, sideB, scratch_);
    fill(scratch_, colour);
}

// The order matters where the halves meet: colourB goes over colourA along the spine.
void ShapeSink::fillBlade(std::span<const QPointF> spine, std::span<const QPointF> sideA, std::span<const QPointF> sideB,
                          const QColor& colourA, const QColor& colourB)
{
    fillRibbon(spine, sideA, colourA);
    fillRibbon(spine, sideB, colourB);
}

namespace {

QPainterPath polygonPath(std::span<const QPointF> points)
{
    QPainterPath path;
    for (const QPointF& p : points)
        path.elementCount() == 0 ? path.moveTo(p) : path.lineTo(p);
    path.closeSubpath();
    return path;
}

} // namespace

void ShapeSink::fillRect(const QRectF& r, const QColor& colour)
{
    scratch_.clear();
    scratch_.addRect(r);
    fill(scratch_, colour);
}

void ShapeSink::fillEllipse(const QPointF& centre, double rx, double ry, const QColor& colour)
{
    scratch_.clear();
    scratch_.addEllipse(centre, rx, ry);
    fill(scratch_, colour);
}

// The stroker takes width, joins and caps from the pen, but the resulting area is filled in the
// pen's plain colour.
void ShapeSink::strokePolygon(std::span<const QPointF> points, const QPen& pen)
{
    fill(QPainterPathStroker(pen).createStroke(polygonPath(points)), pen.color());
}

void ShapeSink::strokeSegment(const QPointF& a, const QPointF& b, const QPen& pen)
{
    QPainterPath line(a);
    line.lineTo(b);
    fill(QPainterPathStroker(pen).createStroke(line), pen.color());
}

// Pen and brush stay set on the painter afterwards, so each of these calls sets both where both
// matter.
void PainterSink::fillRect(const QRectF& r, const QColor& colour)
{
    p_.setPen(Qt::NoPen);
    p_.setBrush(colour);
    p_.drawRect(r);
}

void PainterSink::fillEllipse(const QPointF& centre, double rx, double ry, const QColor& colour)
{
    p_.setPen(Qt::NoPen);
    p_.setBrush(colour);
    p_.drawEllipse(centre, rx, ry);
}

void PainterSink::strokePolygon(std::span<const QPointF> points, const QPen& pen)
{
    p_.setPen(pen);
    p_.setBrush(Qt::NoBrush);
    p_.drawPath(polygonPath(points));
}

void PainterSink::strokeSegment(const QPointF& a, const QPointF& b, const QPen& pen)
{
    p_.setPen(pen);
    p_.drawLine(a, b);
}

bool ShapeSink::reaches(const QRectF&) const
{
    return true;
}

bool PainterSink::reaches(const QRectF& area) const
{
    const QPaintDevice* device = p_.device();
    // With no device to measure against, nothing may be skipped.
    if (!device)
        return true;
    // The added pixel also gives an area of no width or height some extent; without it
    // intersects() would be false for it.
    const QRectF onDevice = p_.deviceTransform().mapRect(area).adjusted(-1.0, -1.0, 1.0, 1.0);
    return onDevice.intersects(QRectF(0.0, 0.0, device->width(), device->height()));
}

void PainterSink::fill(const QPainterPath& area, const QColor& colour)
{
    p_.fillPath(area, colour);
}

void PainterSink::fillSilhouette(std::span<const QPointF> top, double startX, double endX, double base,
                                 const QColor& colour)
{
    if (top.empty())
        return;
    const int last = int(top.size()) - 1;
    const auto xAt = [&](int i) { return top[std::size_t(i)].x(); };
    paintInStrips(p_, 0, last, 0.0, xAt, [&](int a, int b) {
        QPainterPath area;
        // Only the true ends close at startX and endX. An inner range drops straight down at its
        // own end points, which lie beyond the strip's margin, so the clip hides those cuts.
        area.moveTo(a == 0 ? startX : xAt(a), base);
        for (int i = a; i <= b; ++i)
            area.lineTo(top[std::size_t(i)]);
        area.lineTo(b == last ? endX : xAt(b), base);
        area.closeSubpath();
        p_.fillPath(area, colour);
    });
}

void PainterSink::strokeLine(std::span<const QPointF> line, const QPen& pen)
{
    if (line.empty())
        return;
    const auto xAt = [&](int i) { return line[std::size_t(i)].x(); };
    // The full pen width as reach covers the half width a stroke spreads to each side, and keeps
    // the caps at cut ends outside the clip.
    paintInStrips(p_, 0, int(line.size()) - 1, pen.widthF(), xAt, [&](int a, int b) {
        QPainterPath path;
        path.moveTo(line[std::size_t(a)]);
        for (int i = a + 1; i <= b; ++i)
            path.lineTo(line[std::size_t(i)]);
        p_.strokePath(path, pen);
    });
}

void PainterSink::fillDenseSilhouette(std::span<const QPointF> top, double startX, double endX, double base,
                                      const QColor& colour)
{
    // The sink lasts for this call only, while its working lists belong to the thread and are
    // reused by the next call.
    CoverageSink(p_, &CoverageSink::Scratch::ofThisThread()).fillDenseSilhouette(top, startX, endX, base, colour);
}

void PainterSink::strokeDenseLine(std::span<const QPointF> line, const QPen& pen)
{
    CoverageSink(p_, &CoverageSink::Scratch::ofThisThread()).strokeDenseLine(line, pen);
}

} // namespace sorv
