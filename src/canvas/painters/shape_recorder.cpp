/*
 * Keeps a list of shapes to be played into other sinks later, whole or one horizontal strip at a
 * time. Each call copies its points, path elements or pen to the end of a shared array and adds a
 * Shape that refers to them by offset, which stays valid when the arrays grow. The device rows a
 * shape can touch are worked out as it is added, using the transform held then, so the transform
 * has to be set first. Replay sends the shapes in recorded order, in their original coordinates.
 */
#include "canvas/painters/shape_recorder.h"

#include <algorithm>
#include <cmath>

namespace sorv {

namespace {

// Antialiasing reaches about a pixel past an edge; two keep rounding out of it.
constexpr double kEdgePad = 2.0;

// Lowest and highest y. Needs at least one point, which is why callers turn empty input away
// first.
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

// The arrays are emptied together, since shapes hold offsets into the others.
void ShapeRecorder::reset(const QTransform& toDevice)
{
    toDevice_ = toDevice;
    shapes_.clear();
    points_.clear();
    elements_.clear();
    pens_.clear();
    top_ = bottom_ = 0.0;
}

// Offsets can be compared directly because equal recordings fill their arrays in the same order.
// top and bottom are left out: they follow from the transform, points and pens, which the recorder
// compares as well.
bool ShapeRecorder::Shape::operator==(const Shape& o) const
{
    return kind == o.kind && rule == o.rule && colour == o.colour && colourB == o.colourB && first == o.first &&
        count == o.count && split == o.split && splitB == o.splitB && curved == o.curved && startX == o.startX &&
        endX == o.endX && base == o.base && pen == o.pen;
}

bool ShapeRecorder::operator==(const ShapeRecorder& other) const
{
    // Compares path coordinates exactly, where Qt's own operator for elements allows a small
    // difference.
    const auto sameElement = [](const QPainterPath::Element& a, const QPainterPath::Element& b) {
        return a.type == b.type && a.x == b.x && a.y == b.y;
    };
    return toDevice_ == other.toDevice_ && shapes_ == other.shapes_ && points_ == other.points_ &&
        pens_ == other.pens_ &&
        std::equal(elements_.begin(), elements_.end(), other.elements_.begin(), other.elements_.end(), sameElement);
}

// Every recorded shape ends here. Only y is mapped, at x = 0, so the rows hold for transforms
// without rotation or shear. With a scale of 2, rows 10 to 20 become 20 to 40, and with pad 0 they
// are stored as 18 to 42. mapRect keeps top above bottom under a flip.
void ShapeRecorder::add(Shape shape, double yMin, double yMax, double pad)
{
    // Timeline rows to device rows (the transform scales and moves; it may flip).
    const QRectF r = toDevice_.mapRect(QRectF(0.0, yMin, 0.0, yMax - yMin));
    shape.top = r.top() - pad - kEdgePad;
    shape.bottom = r.bottom() + pad + kEdgePad;
    if (!std::isfinite(shape.top) || !std::isfinite(shape.bottom)) {
        // Nothing is known of where it lands: every strip gets it.
        shape.top = -HUGE_VAL;
        shape.bottom = HUGE_VAL;
    }
    // The first shape sets the overall range instead of widening the 0 to 0 left by reset, so this
    // has to run before the push_back.
    top_ = shapes_.empty() ? shape.top : std::min(top_, shape.top);
    bottom_ = shapes_.empty() ? shape.bottom : std::max(bottom_, shape.bottom);
    shapes_.push_back(std::move(shape));
}

void ShapeRecorder::fill(const QPainterPath& area, const QColor& colour)
{
    if (area.isEmpty())
        return;
    Shape s;
    s.kind = Kind::fill;
    s.rule = area.fillRule();
    s.colour = colour;
    s.first = elements_.size();
    s.count = std::size_t(area.elementCount());
    // Curve control points count too. A cubic stays within them, so the range may be larger than
    // the curve but not smaller.
    double lo = HUGE_VAL, hi = -HUGE_VAL;
    for (int i = 0; i < area.elementCount(); ++i) {
        const QPainterPath::Element e = area.elementAt(i);
        elements_.push_back(e);
        lo = std::min(lo, e.y);
        hi = std::max(hi, e.y);
    }
    add(std::move(s), lo, hi, 0.0);
}

void ShapeRecorder::fillSilhouette(std::span<const QPointF> top, double startX, double endX, double base,
                                   const QColor& colour)
{
    addSilhouette(Kind::silhouette, top, startX, endX, base, colour);
}

void ShapeRecorder::fillDenseSilhouette(std::span<const QPointF> top, double startX, double endX, double base,
                                        const QColor& colour)
{
    addSilhouette(Kind::denseSilhouette, top, startX, endX, base, colour);
}

void ShapeRecorder::addSilhouette(Kind kind, std::span<const QPointF> top, double startX, double endX, double base,
                                  const QColor& colour)
{
    if (top.empty())
        return;
    Shape s;
    s.kind = kind;
    s.colour = colour;
    s.first = points_.size();
    s.count = top.size();
    s.startX = startX;
    s.endX = endX;
    s.base = base;
    points_.insert(points_.end(), top.begin(), top.end());
    const auto [lo, hi] = yRange(top);
    // The area reaches to the base, so the base counts: a top from 5 to 9 over a base at 30 covers
    // 5 to 30.
    add(std::move(s), std::min(lo, base), std::max(hi, base), 0.0);
}

void ShapeRecorder::strokeLine(std::span<const QPointF> line, const QPen& pen)
{
    addLine(Kind::line, line, pen);
}

void ShapeRecorder::strokeDenseLine(std::span<const QPointF> line, const QPen& pen)
{
    addLine(Kind::denseLine, line, pen);
}

void ShapeRecorder::addLine(Kind kind, std::span<const QPointF> line, const QPen& pen)
{
    if (line.empty())
        return;
    Shape s;
    s.kind = kind;
    // The index the pen is about to get, so it is read before the push_back.
    s.pen = std::uint32_t(pens_.size());
    pens_.push_back(pen);
    s.first = points_.size();
    s.count = line.size();
    points_.insert(points_.end(), line.begin(), line.end());
    const auto [lo, hi] = yRange(line);
    // The pen's width is in the shapes' units; joins may reach further than half of it.
    const double widthOnDevice = pen.widthF() * std::max(std::abs(toDevice_.m22()), std::abs(toDevice_.m11()));
    add(std::move(s), lo, hi, 2.0 * widthOnDevice + 1.0);
}

void ShapeRecorder::fillLeaf(const LeafOutline& leaf, const QColor& colour)
{
    Shape s;
    s.kind = Kind::leaf;
    s.colour = colour;
    s.curved = leaf.curved;
    s.first = points_.size();
    // Seven points are stored whether or not the leaf is curved, in the order in which send reads
    // them back. Change both together.
    s.count = 7;
    // A cubic lies inside its control points, so their rows bound the leaf's.
    points_.insert(points_.end(),
                   {leaf.baseLeft, leaf.baseRight, leaf.tip, leaf.left1, leaf.left2, leaf.right1, leaf.right2});
    // The first three are the two base points and the tip. A straight leaf is bounded by those
    // alone, so its unused control points do not widen the range.
    const auto [lo, hi] = yRange(points(s).first(leaf.curved ? 7 : 3));
    add(std::move(s), lo, hi, 0.0);
}

void ShapeRecorder::fillRibbon(std::span<const QPointF> sideA, std::span<const QPointF> sideB, const QColor& colour)
{
    if (sideA.empty())
        return;
    Shape s;
    s.kind = Kind::ribbon;
    s.colour = colour;
    s.first = points_.size();
    s.count = sideA.size() + sideB.size();
    // Where side B begins, counted from first. Two sides of 4 points give count 8 and split 4.
    s.split = sideA.size();
    points_.insert(points_.end(), sideA.begin(), sideA.end());
    points_.insert(points_.end(), sideB.begin(), sideB.end());
    const auto [lo, hi] = yRange(points(s));
    add(std::move(s), lo, hi, 0.0);
}

void ShapeRecorder::fillBlade(std::span<const QPointF> spine, std::span<const QPointF> sideA,
                              std::span<const QPointF> sideB, const QColor& colourA, const QColor& colourB)
{
    // Only an empty spine drops the blade; an empty side is stored as a run of no points.
    if (spine.empty())
        return;
    Shape s;
    s.kind = Kind::blade;
    s.colour = colourA;
    s.colourB = colourB;
    s.first = points_.size();
    s.count = spine.size() + sideA.size() + sideB.size();
    // Both splits count from first. A spine and sides of 3 points each give split 3, splitB 6 and
    // count 9.
    s.split = spine.size();
    s.splitB = spine.size() + sideA.size();
    points_.insert(points_.end(), spine.begin(), spine.end());
    points_.insert(points_.end(), sideA.begin(), sideA.end());
    points_.insert(points_.end(), sideB.begin(), sideB.end());
    const auto [lo, hi] = yRange(points(s));
    add(std::move(s), lo, hi, 0.0);
}

// Rebuilds the call that recorded the shape. The dense kinds go back to the dense calls, so the
// receiving sink still chooses how to draw them. The spans point into this recorder's arrays and
// must not be kept past its next change.
void ShapeRecorder::send(const Shape& s, ShapeSink& sink) const
{
    switch (s.kind) {
    case Kind::fill: {
        QPainterPath path;
        // The rule decides which parts of a self-crossing path are filled, so it travels with the
        // elements.
        path.setFillRule(s.rule);
        path.reserve(int(s.count));
        const QPainterPath::Element* e = elements_.data() + s.first;
        for (std::size_t i = 0; i < s.count; ++i) {
            switch (e[i].type) {
            case QPainterPath::MoveToElement:
                path.moveTo(e[i].x, e[i].y);
                break;
            case QPainterPath::LineToElement:
                path.lineTo(e[i].x, e[i].y);
                break;
            case QPainterPath::CurveToElement:
                // Qt stores a cubic as one CurveTo element followed by two data elements. The
                // three are read together and i skips the two data elements; a curve cut short at
                // the end of the run is left out.
                if (i + 2 < s.count) {
                    path.cubicTo(e[i].x, e[i].y, e[i + 1].x, e[i + 1].y, e[i + 2].x, e[i + 2].y);
                    i += 2;
                }
                break;
            case QPainterPath::CurveToDataElement:
                break;
            }
        }
        sink.fill(path, s.colour);
        break;
    }
    case Kind::silhouette:
        sink.fillSilhouette(points(s), s.startX, s.endX, s.base, s.colour);
        break;
    case Kind::denseSilhouette:
        sink.fillDenseSilhouette(points(s), s.startX, s.endX, s.base, s.colour);
        break;
    case Kind::line:
        sink.strokeLine(points(s), pens_[s.pen]);
        break;
    case Kind::denseLine:
        sink.strokeDenseLine(points(s), pens_[s.pen]);
        break;
    case Kind::leaf: {
        const QPointF* p = points_.data() + s.first;
        sink.fillLeaf(LeafOutline{p[0], p[1], p[2], s.curved, p[3], p[4], p[5], p[6]}, s.colour);
        break;
    }
    case Kind::ribbon:
        sink.fillRibbon(points(s).first(s.split), points(s).subspan(s.split), s.colour);
        break;
    case Kind::blade: {
        const std::span<const QPointF> all = points(s);
        // The middle part is splitB - split long and the last runs to the end, matching the order
        // in which fillBlade stored them.
        sink.fillBlade(all.first(s.split), all.subspan(s.split, s.splitB - s.split), all.subspan(s.splitB), s.colour,
                       s.colourB);
        break;
    }
    }
}

// Changes nothing in the recorder, so one recording can be played more than once.
void ShapeRecorder::replay(ShapeSink& sink) const
{
    for (const Shape& s : shapes_)
        send(s, sink);
}

// top and bottom are device rows. A shape over rows 98 to 130 goes to both the strip 0 to 100 and
// the strip 100 to 200, while one that ends exactly at a strip's top is skipped there; the edge
// pad already leaves room for that. Shapes with infinite bounds reach every strip.
void ShapeRecorder::replay(ShapeSink& sink, double top, double bottom) const
{
    for (const Shape& s : shapes_)
        if (s.bottom > top && s.top < bottom)
            send(s, sink);
}

} // namespace sorv
