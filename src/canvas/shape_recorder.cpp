/*
 * Records shapes in the order they come and plays them back into another sink, either whole or for
 * one horizontal strip. Each recording call copies its geometry, works out the rows it spans and
 * passes both to add(), which turns the rows into padded device bounds. Strip replay relies on
 * those bounds, so they may be too wide but must not be too narrow. Polylines share one points_
 * list, in which a shape holds its range.
 */
#include "canvas/shape_recorder.h"

#include <algorithm>
#include <cmath>

namespace sorv {

namespace {

// Antialiasing reaches about a pixel past an edge; two keep rounding out of it.
constexpr double kEdgePad = 2.0;

// Needs at least one point; the callers return early on an empty span.
std::pair<double, double> yRange(std::span<const QPointF> pts)
{
    double lo = pts.front().y(), hi = lo;
    for (const QPointF& q : pts) {
        lo = std::min(lo, q.y());
        hi = std::max(hi, q.y());
    }
    return {lo, hi};
}

} // namespace

ShapeRecorder::ShapeRecorder(const QTransform& toDevice) : toDevice_(toDevice)
{}

bool ShapeRecorder::Shape::operator==(const Shape& o) const
{
    // The bounds are left out since they follow from the geometry and the transform, which the
    // recorder's own comparison covers. Path and pen count only for the kinds that use them.
    return kind == o.kind && colour == o.colour && first == o.first && count == o.count && startX == o.startX &&
        endX == o.endX && base == o.base && (kind != Kind::fill || path == o.path) &&
        (kind != Kind::line || pen == o.pen);
}

bool ShapeRecorder::operator==(const ShapeRecorder& other) const
{
    return toDevice_ == other.toDevice_ && shapes_ == other.shapes_ && points_ == other.points_;
}

void ShapeRecorder::add(Shape shape, double yMin, double yMax, double pad)
{
    // Timeline rows to device rows (the transform scales and moves; it may flip).
    const QRectF r = toDevice_.mapRect(QRectF(0.0, yMin, 0.0, yMax - yMin));
    // The pad is in device units, so it is added after mapping.
    shape.top = r.top() - pad - kEdgePad;
    shape.bottom = r.bottom() + pad + kEdgePad;
    if (!std::isfinite(shape.top) || !std::isfinite(shape.bottom)) {
        // Nothing is known of where it lands: every strip gets it.
        shape.top = -HUGE_VAL;
        shape.bottom = HUGE_VAL;
    }
    // The first shape sets the overall bounds, as there is nothing earlier to merge with.
    top_ = shapes_.empty() ? shape.top : std::min(top_, shape.top);
    bottom_ = shapes_.empty() ? shape.bottom : std::max(bottom_, shape.bottom);
    shapes_.push_back(std::move(shape));
}

void ShapeRecorder::fill(const QPainterPath& area, const QColor& colour)
{
    Shape s;
    s.kind = Kind::fill;
    s.path = area;
    s.colour = colour;
    // The control points enclose the curves, so this box may be larger than the area but never
    // cuts it.
    const QRectF r = area.controlPointRect();
    add(std::move(s), r.top(), r.bottom(), 0.0);
}

void ShapeRecorder::fillSilhouette(std::span<const QPointF> top, double startX, double endX, double base,
                                   const QColor& colour)
{
    if (top.empty())
        return;
    Shape s;
    s.kind = Kind::silhouette;
    s.colour = colour;
    // A start index stays valid when points_ grows and reallocates, which a pointer or span would
    // not.
    s.first = points_.size();
    s.count = top.size();
    s.startX = startX;
    s.endX = endX;
    s.base = base;
    points_.insert(points_.end(), top.begin(), top.end());
    const auto [lo, hi] = yRange(top);
    // The area reaches down or up to the base, so the base belongs to its bounds even when no
    // point lies there.
    add(std::move(s), std::min(lo, base), std::max(hi, base), 0.0);
}

void ShapeRecorder::strokeLine(std::span<const QPointF> line, const QPen& pen)
{
    if (line.empty())
        return;
    Shape s;
    s.kind = Kind::line;
    s.pen = pen;
    s.first = points_.size();
    s.count = line.size();
    points_.insert(points_.end(), line.begin(), line.end());
    const auto [lo, hi] = yRange(line);
    // The pen's width is in the shapes' units; joins may reach further than half of it.
    const double widthOnDevice = pen.widthF() * std::max(std::abs(toDevice_.m22()), std::abs(toDevice_.m11()));
    // A pen of width 3 at scale 2 is 6 on the device and gets a pad of 13, before the edge pad.
    add(std::move(s), lo, hi, 2.0 * widthOnDevice + 1.0);
}

void ShapeRecorder::send(const Shape& s, ShapeSink& sink) const
{
    switch (s.kind) {
    case Kind::fill:
        sink.fill(s.path, s.colour);
        break;
    case Kind::silhouette:
        sink.fillSilhouette(points(s), s.startX, s.endX, s.base, s.colour);
        break;
    case Kind::line:
        sink.strokeLine(points(s), s.pen);
        break;
    }
}

void ShapeRecorder::replay(ShapeSink& sink) const
{
    for (const Shape& s : shapes_)
        send(s, sink);
}

void ShapeRecorder::replay(ShapeSink& sink, double top, double bottom) const
{
    // Bounds that only touch the strip's edge do not count: a shape whose padded top is 100 is
    // skipped for the strip 0 to 100.
    for (const Shape& s : shapes_)
        if (s.bottom > top && s.top < bottom)
            send(s, sink);
}

} // namespace sorv
