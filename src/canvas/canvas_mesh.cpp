#include "canvas/canvas_mesh.h"

#include <algorithm>
#include <cmath>

namespace sorv {

namespace {

MeshVertex colourVertex(const QColor& c)
{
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
    const double u = 1.0 - t;
    return u * u * u * p0 + 3.0 * u * u * t * c1 + 3.0 * u * t * t * c2 + t * t * t * p1;
}

} // namespace

CanvasMesh::CanvasMesh(const QTransform& toItem, double devicePixelRatio)
    : toItem_(toItem), dpr_(devicePixelRatio > 0.0 ? devicePixelRatio : 1.0)
{}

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
    triangle(a0, b0, a1, colour);
    triangle(b0, b1, a1, colour);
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
        if (e.isCurveTo() && i + 2 < n && !pts.empty()) {
            const QPointF p0 = pts.back();
            const QPointF c1 = toItem_.map(QPointF(area.elementAt(i)));
            const QPointF c2 = toItem_.map(QPointF(area.elementAt(i + 1)));
            const QPointF p1 = toItem_.map(QPointF(area.elementAt(i + 2)));
            const double len = (QLineF(p0, c1).length() + QLineF(c1, c2).length() + QLineF(c2, p1).length()) * dpr_;
            const int segments = std::clamp(int(std::ceil(len / 6.0)), 2, 16);
            for (int k = 1; k <= segments; ++k)
                pts.push_back(cubicAt(p0, c1, c2, p1, double(k) / segments));
            i += 2;
            continue;
        }
        pts.push_back(toItem_.map(QPointF(e)));
    }
    if (pts.size() > 1 && pts.back() == pts.front())
        pts.pop_back(); // the closing line
    const std::size_t m = pts.size();
    if (m < 3)
        return;
    // The outline goes up one side and back down the other: point i faces point m − 1 − i.
    const MeshVertex c = colourVertex(colour);
    const std::size_t pairs = m / 2;
    for (std::size_t i = 0; i + 1 < pairs; ++i)
        quad(pts[i], pts[m - 1 - i], pts[i + 1], pts[m - 2 - i], c);
    if (m % 2 == 1)
        triangle(pts[pairs - 1], pts[pairs], pts[m - pairs], c);
}

void CanvasMesh::thinned(std::span<const QPointF> line, std::vector<QPointF>& out) const
{
    out.clear();
    long long bucket = 0;
    for (const QPointF& q : line) {
        const QPointF p = toItem_.map(q);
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
    const auto down = [&](const QPointF& p) { return QPointF(p.x(), toItem_.map(QPointF(0.0, base)).y()); };
    const QPointF start = toItem_.map(QPointF(startX, base)), end = toItem_.map(QPointF(endX, base));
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
    if (pts.size() < 2)
        return;
    const double half = 0.5 * pen.widthF() * std::sqrt(std::abs(toItem_.m11() * toItem_.m22()));
    const MeshVertex c = colourVertex(pen.color());
    // Each point moves off by half the width along the mean of its segments' normals.
    const auto offset = [&](std::size_t i) {
        const QPointF a = pts[i == 0 ? 0 : i - 1], b = pts[std::min(i + 1, pts.size() - 1)];
        QPointF d = b - a;
        const double len = std::hypot(d.x(), d.y());
        d = len > 0.0 ? d / len : QPointF(1.0, 0.0);
        return QPointF(-d.y(), d.x()) * half;
    };
    QPointF prev = offset(0);
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
        const QPointF next = offset(i + 1);
        quad(pts[i] + prev, pts[i] - prev, pts[i + 1] + next, pts[i + 1] - next, c);
        prev = next;
    }
}

} // namespace sorv
