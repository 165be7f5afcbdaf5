/*
 * Turns fills and strokes into one growing list of coloured triangles in item coordinates. A shape
 * method maps its points through the current transform, arranges them as two facing sides and
 * passes them by way of ribbon() or quad() to triangle(), which appends the vertices. The shape
 * methods share scratch_ and scratch2_, whose contents hold for one call only, so a mesh must not
 * be used by two threads at once. The points of the last leaf are kept apart, so that they outlive
 * the call.
 */
#include "canvas/canvas_mesh.h"

#include <algorithm>
#include <cmath>

namespace sorv {

namespace {

MeshVertex colourVertex(const QColor& c)
{
    // Premultiplied, so white at alpha 128 becomes 128 in all four channels. The position is left
    // for triangle() to set.
    const QRgb p = qPremultiply(c.rgba());
    MeshVertex v;
    v.r = std::uint8_t(qRed(p));
    v.g = std::uint8_t(qGreen(p));
    v.b = std::uint8_t(qBlue(p));
    v.a = std::uint8_t(qAlpha(p));
    return v;
}

QPointF cubicAt(const QPointF& p0, const QPointF& c1, const QPointF& c2, const QPointF& p1, double t)
{
    // At t = 1 the first three terms vanish and the result is exactly p1, so two sides flattened
    // towards the same tip meet there without a gap.
    const double u = 1.0 - t;
    return u * u * u * p0 + 3.0 * u * u * t * c1 + 3.0 * u * t * t * c2 + t * t * t * p1;
}

// Segments for a cubic: about 6 device pixels each along its control polygon, 2 to 16.
int cubicSegments(const QPointF& p0, const QPointF& c1, const QPointF& c2, const QPointF& p1, double dpr)
{
    // The control polygon is never shorter than the curve, so the estimate errs towards more
    // segments. 30 units at a ratio of 2 are 60 pixels and give 10 segments; 200 pixels would give
    // 34 and are held to 16.
    const double len = (QLineF(p0, c1).length() + QLineF(c1, c2).length() + QLineF(c2, p1).length()) * dpr;
    return std::clamp(int(std::ceil(len / 6.0)), 2, 16);
}

// The points of the cubic after p0, `segments` of them, appended to `out`.
void flattenCubic(const QPointF& p0, const QPointF& c1, const QPointF& c2, const QPointF& p1, int segments,
                  std::vector<QPointF>& out)
{
    for (int k = 1; k <= segments; ++k)
        out.push_back(cubicAt(p0, c1, c2, p1, double(k) / segments));
}

} // namespace

CanvasMesh::CanvasMesh(const QTransform& toItem, double devicePixelRatio)
{
    reset(toItem, devicePixelRatio);
}

void CanvasMesh::reset(const QTransform& toItem, double devicePixelRatio)
{
    clear();
    toItem_ = toItem;
    // Qt orders its transform types by complexity, so this holds for identity, translation and
    // scaling, but not for rotation, shear or perspective.
    scaleOnly_ = toItem.type() <= QTransform::TxScale;
    // A ratio of zero would put all points of a line into one bucket in thinned(), so anything not
    // positive counts as 1.
    dpr_ = devicePixelRatio > 0.0 ? devicePixelRatio : 1.0;
}

void CanvasMesh::triangle(const QPointF& a, const QPointF& b, const QPointF& c, const MeshVertex& colour)
{
    for (const QPointF* q : {&a, &b, &c}) {
        MeshVertex v = colour;
        v.x = float(q->x());
        v.y = float(q->y());
        vertices_.push_back(v);
    }
}

void CanvasMesh::quad(const QPointF& a0, const QPointF& b0, const QPointF& a1, const QPointF& b1,
                      const MeshVertex& colour)
{
    // The corners come in pairs across the shape, not around its outline; both triangles share the
    // diagonal from b0 to a1. Where a pair coincides, one triangle merely has no area.
    triangle(a0, b0, a1, colour);
    triangle(b0, b1, a1, colour);
}

void CanvasMesh::ribbon(std::span<const QPointF> a, std::span<const QPointF> b, const MeshVertex& colour)
{
    // Side `a` may be one point longer, and that point becomes the tip: 3 points against 2 give
    // one quad and one triangle, 9 vertices. Surplus points of `b` are ignored, so the longer side
    // has to be passed first.
    const std::size_t pairs = std::min(a.size(), b.size());
    if (pairs == 0 || a.size() + b.size() < 3)
        return;
    for (std::size_t i = 0; i + 1 < pairs; ++i)
        quad(a[i], b[i], a[i + 1], b[i + 1], colour);
    if (a.size() > pairs)
        triangle(a[pairs - 1], a[pairs], b[pairs - 1], colour);
}

void CanvasMesh::fill(const QPainterPath& area, const QColor& colour)
{
    if (colour.alpha() == 0)
        return;
    // The outline in item coordinates, curves flattened to segments of about 6 device pixels.
    std::vector<QPointF>& pts = scratch_;
    pts.clear();
    const int n = area.elementCount();
    for (int i = 0; i < n; ++i) {
        const QPainterPath::Element e = area.elementAt(i);
        if (e.isMoveTo() && !pts.empty())
            break; // one closed outline per shape
        // A path stores a cubic as three elements: the first control point, the second and the
        // end. Its start is the last point in `pts`, which is already mapped.
        if (e.isCurveTo() && i + 2 < n && !pts.empty()) {
            const QPointF p0 = pts.back();
            const QPointF c1 = map(QPointF(area.elementAt(i)));
            const QPointF c2 = map(QPointF(area.elementAt(i + 1)));
            const QPointF p1 = map(QPointF(area.elementAt(i + 2)));
            flattenCubic(p0, c1, c2, p1, cubicSegments(p0, c1, c2, p1, dpr_), pts);
            i += 2;
            continue;
        }
        pts.push_back(map(QPointF(e)));
    }
    // A repeated first point would shift the pairing of the two sides by one.
    if (pts.size() > 1 && pts.back() == pts.front())
        pts.pop_back(); // the closing line
    const std::size_t m = pts.size();
    if (m < 3)
        return;
    // The outline goes up one side and back down the other: point i faces point m − 1 − i, and
    // an odd outline's middle point is a tip.
    std::vector<QPointF>& down = scratch2_;
    // With 7 points, 0 to 3 go up and 6, 5, 4 come down: 0 faces 6, 1 faces 5, 2 faces 4, and 3 is
    // the tip. With 6 points, 0, 1, 2 face 5, 4, 3.
    down.assign(pts.rbegin(), pts.rbegin() + std::ptrdiff_t(m / 2));
    ribbon(std::span<const QPointF>(pts.data(), m - m / 2), down, colourVertex(colour));
}

void CanvasMesh::fillLeaf(const LeafOutline& leaf, const QColor& colour)
{
    if (colour.alpha() == 0)
        return;
    // A leaf drawn again, perhaps in another colour, reuses its mapped and flattened points.
    if (!lastLeaf_ || !(*lastLeaf_ == leaf)) {
        lastLeaf_ = leaf;
        leafLeft_.clear();
        leafRight_.clear();
        const QPointF l0 = map(leaf.baseLeft), r0 = map(leaf.baseRight), tip = map(leaf.tip);
        leafLeft_.push_back(l0);
        leafRight_.push_back(r0);
        if (leaf.curved) {
            // Both sides cut alike, so each point of one side faces a point of the other.
            const QPointF l1 = map(leaf.left1), l2 = map(leaf.left2), r1 = map(leaf.right1), r2 = map(leaf.right2);
            // The side needing more segments decides for both. With 4 segments the left side has 5
            // points and the right 4, which ribbon() makes into three quads and a tip triangle.
            const int segments = std::max(cubicSegments(l0, l1, l2, tip, dpr_), cubicSegments(r0, r1, r2, tip, dpr_));
            flattenCubic(l0, l1, l2, tip, segments, leafLeft_);
            // The right side stops short of the tip, which the left side ends on.
            for (int k = 1; k < segments; ++k)
                leafRight_.push_back(cubicAt(r0, r1, r2, tip, double(k) / segments));
        } else {
            leafLeft_.push_back(tip);
        }
    }
    ribbon(leafLeft_, leafRight_, colourVertex(colour));
}

void CanvasMesh::fillRibbon(std::span<const QPointF> sideA, std::span<const QPointF> sideB, const QColor& colour)
{
    if (colour.alpha() == 0)
        return;
    std::vector<QPointF>& a = scratch_;
    std::vector<QPointF>& b = scratch2_;
    a.resize(sideA.size());
    b.resize(sideB.size());
    std::transform(sideA.begin(), sideA.end(), a.begin(), [this](const QPointF& p) { return map(p); });
    std::transform(sideB.begin(), sideB.end(), b.begin(), [this](const QPointF& p) { return map(p); });
    ribbon(a, b, colourVertex(colour));
}

void CanvasMesh::thinned(std::span<const QPointF> line, std::vector<QPointF>& out) const
{
    out.clear();
    long long bucket = 0;
    for (const QPointF& q : line) {
        const QPointF p = map(q);
        // Buckets are half a device pixel wide: at a ratio of 2, x = 10.3 and 10.4 both fall into
        // 41, and 10.5 into 42. Only the previous bucket is compared, so the line's order is kept.
        const long long b = std::llround(std::floor(p.x() * dpr_ * 2.0));
        if (!out.empty() && b == bucket) {
            // Same half pixel: keep the higher point (smaller y), at the first point's x.
            if (p.y() < out.back().y())
                out.back().setY(p.y());
            continue;
        }
        bucket = b;
        out.push_back(p);
    }
}

void CanvasMesh::fillSilhouette(std::span<const QPointF> top, double startX, double endX, double base,
                                const QColor& colour)
{
    if (top.empty() || colour.alpha() == 0)
        return;
    std::vector<QPointF>& pts = scratch_;
    thinned(top, pts);
    const MeshVertex c = colourVertex(colour);
    // Mapping the base at x = 0 serves the whole width only while the transform doesn't make y
    // depend on x.
    const double baseY = map(QPointF(0.0, base)).y();
    const auto down = [baseY](const QPointF& p) { return QPointF(p.x(), baseY); };
    const QPointF start = map(QPointF(startX, base)), end = map(QPointF(endX, base));
    // This triangle and the one after the loop slope from the base to the curve's first and last
    // points; thinned() leaves at least one point of a non-empty line.
    triangle(start, pts.front(), down(pts.front()), c);
    for (std::size_t i = 0; i + 1 < pts.size(); ++i)
        quad(pts[i], down(pts[i]), pts[i + 1], down(pts[i + 1]), c);
    triangle(pts.back(), end, down(pts.back()), c);
}

void CanvasMesh::strokeLine(std::span<const QPointF> line, const QPen& pen)
{
    if (line.size() < 2 || pen.style() == Qt::NoPen || pen.color().alpha() == 0)
        return;
    std::vector<QPointF>& pts = scratch2_;
    thinned(line, pts);
    // Thinning can merge a short line into a single point, which has no direction to stroke along.
    if (pts.size() < 2)
        return;
    // The width scales by the geometric mean of both axes: scales of 4 and 1 double it, so a pen 3
    // wide gives a half width of 3. The absolute value allows for a mirrored axis.
    const double half = 0.5 * pen.widthF() * std::sqrt(std::abs(toItem_.m11() * toItem_.m22()));
    const MeshVertex c = colourVertex(pen.color());
    // Each point moves off by half the width along the mean of its segments' normals.
    const auto offset = [&](std::size_t i) {
        // The direction is the chord between the two neighbours; an end point uses its only
        // segment.
        const QPointF a = pts[i == 0 ? 0 : i - 1], b = pts[std::min(i + 1, pts.size() - 1)];
        QPointF d = b - a;
        const double len = std::hypot(d.x(), d.y());
        // Coinciding neighbours would divide by zero, so the line is taken as horizontal there.
        d = len > 0.0 ? d / len : QPointF(1.0, 0.0);
        return QPointF(-d.y(), d.x()) * half;
    };
    // Adjacent quads share the offset at their common point, so their edges meet without a crack.
    QPointF prev = offset(0);
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
        const QPointF next = offset(i + 1);
        quad(pts[i] + prev, pts[i] - prev, pts[i + 1] + next, pts[i + 1] - next, c);
        prev = next;
    }
}

} // namespace sorv
