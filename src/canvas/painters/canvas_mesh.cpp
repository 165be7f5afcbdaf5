#include "canvas/painters/canvas_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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

// std::hypot guards against overflow that item coordinates never reach, at several times the cost.
double length(const QPointF& d)
{
    return std::sqrt(d.x() * d.x() + d.y() * d.y());
}

// Segments for a cubic: about 6 device pixels each along its control polygon, 2 to 16.
int cubicSegments(const QPointF& p0, const QPointF& c1, const QPointF& c2, const QPointF& p1, double dpr)
{
    const double len = (length(c1 - p0) + length(c2 - c1) + length(p1 - c2)) * dpr;
    return std::clamp(int(std::ceil(len / 6.0)), 2, 16);
}

// The points of the cubic after p0, `segments` of them, appended to `out`.
void flattenCubic(const QPointF& p0, const QPointF& c1, const QPointF& c2, const QPointF& p1, int segments,
                  std::vector<QPointF>& out)
{
    for (int k = 1; k <= segments; ++k)
        out.push_back(cubicAt(p0, c1, c2, p1, double(k) / segments));
}

// The colour at a share `k` of its coverage (premultiplied: every channel scales).
MeshVertex covered(const MeshVertex& c, double k)
{
    if (k >= 1.0)
        return c;
    const auto scale = [k](std::uint8_t v) { return std::uint8_t(std::lround(double(v) * std::max(k, 0.0))); };
    MeshVertex v;
    v.r = scale(c.r);
    v.g = scale(c.g);
    v.b = scale(c.b);
    v.a = scale(c.a);
    return v;
}

double dot(const QPointF& a, const QPointF& b)
{
    return a.x() * b.x() + a.y() * b.y();
}

double cross(const QPointF& a, const QPointF& b)
{
    return a.x() * b.y() - a.y() * b.x();
}

// How far a fringe corner may reach out along a sharp corner's bisector, in half pixels.
constexpr double kMiterLimit = 2.0;

} // namespace

CanvasMesh::CanvasMesh(const QTransform& toItem, double devicePixelRatio)
{
    reset(toItem, devicePixelRatio);
}

void CanvasMesh::reset(const QTransform& toItem, double devicePixelRatio)
{
    clear();
    toItem_ = toItem;
    scaleOnly_ = toItem.type() <= QTransform::TxScale;
    dpr_ = devicePixelRatio > 0.0 ? devicePixelRatio : 1.0;
}

void CanvasMesh::triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c)
{
    const MeshVertex &va = vertices_[a], &vb = vertices_[b], &vc = vertices_[c];
    const double area = (double(vb.x) - va.x) * (double(vc.y) - va.y) - (double(vb.y) - va.y) * (double(vc.x) - va.x);
    if (area == 0.0 || (va.a == 0 && vb.a == 0 && vc.a == 0))
        return; // covers nothing
    indices_.push_back(a);
    indices_.push_back(b);
    indices_.push_back(c);
}

void CanvasMesh::appendTriangles(std::vector<MeshVertex>& out) const
{
    out.reserve(out.size() + indices_.size());
    for (const std::uint32_t i : indices_)
        out.push_back(vertices_[i]);
}

void CanvasMesh::keepBentPairs(std::span<const QPointF> a, std::span<const QPointF> b, std::size_t n)
{
    // A pair whose two points lie on the straight lines between the pairs kept around it adds
    // triangles (six with the fringe) and no shape: it goes, as long as every pair dropped stays
    // within a quarter of a device pixel of the outline kept.
    const double tolerance = 0.25 / dpr_;
    const auto off = [tolerance](const QPointF& p, const QPointF& from, const QPointF& to) {
        const QPointF d = to - from;
        const double len2 = dot(d, d);
        const double t = len2 > 0.0 ? std::clamp(dot(p - from, d) / len2, 0.0, 1.0) : 0.0;
        const QPointF e = p - (from + d * t);
        return dot(e, e) > tolerance * tolerance;
    };
    // Where a ribbon is thinner than a pixel its colour follows its width, which a straight
    // outline does not make straight: those pairs stay, with the ones around them.
    const double wide2 = 1.0 / (dpr_ * dpr_);
    const auto wide = [&](std::size_t i) { return dot(a[i] - b[i], a[i] - b[i]) > wide2; };
    kept_.clear();
    kept_.push_back(0);
    for (std::size_t j = 2; j < n; ++j) {
        // Can the pairs after the last one kept, up to j − 1, go with j as the next one kept?
        const std::size_t k = kept_.back();
        bool straight = j - k <= 64 && wide(k) && wide(j); // runs stop, so the checks stay linear
        for (std::size_t i = k + 1; i < j && straight; ++i)
            straight = wide(i) && !off(a[i], a[k], a[j]) && !off(b[i], b[k], b[j]);
        if (!straight)
            kept_.push_back(j - 1);
    }
    if (n > 1)
        kept_.push_back(n - 1);
}

void CanvasMesh::ribbon(std::span<const QPointF> a, std::span<const QPointF> b, const MeshVertex& colour,
                        const QPointF* startTip)
{
    const std::size_t pairs = std::min(a.size(), b.size());
    if (pairs == 0 || a.size() + b.size() + (startTip ? 1 : 0) < 3)
        return;
    const QPointF* endTip = a.size() > pairs ? &a[pairs] : nullptr;
    keepBentPairs(a, b, pairs);
    const std::size_t n = kept_.size();
    const double h = 0.5 / dpr_; // half a device pixel
    // The outline around: the start tip, side a, the end tip, side b backwards. Corner i of a
    // is at s0 + i, corner i of b at m − 1 − i.
    std::vector<QPointF>& o = outline_;
    o.clear();
    if (startTip)
        o.push_back(*startTip);
    for (const std::size_t i : kept_)
        o.push_back(a[i]);
    if (endTip)
        o.push_back(*endTip);
    for (std::size_t i = n; i-- > 0;)
        o.push_back(b[kept_[i]]);
    const std::size_t m = o.size(), s0 = startTip ? 1 : 0;
    const auto next = [m](std::size_t e) { return e + 1 == m ? 0 : e + 1; };
    const auto prev = [m](std::size_t e) { return e == 0 ? m - 1 : e - 1; };

    // Each edge's outward unit normal (the outline may run either way round); an edge of no
    // length takes the one before it.
    double area = 0.0;
    for (std::size_t e = 0; e < m; ++e)
        area += cross(o[e], o[next(e)]);
    const double side = area < 0.0 ? -1.0 : 1.0;
    std::vector<QPointF>& normal = normals_;
    normal.assign(m, QPointF());
    std::size_t firstEdge = m;
    for (std::size_t e = 0; e < m; ++e) {
        const QPointF d = o[next(e)] - o[e];
        const double len = length(d);
        if (len > 1e-9) {
            normal[e] = side * QPointF(d.y(), -d.x()) / len;
            if (firstEdge == m)
                firstEdge = e;
        }
    }
    if (firstEdge == m)
        return; // a point
    for (std::size_t k = 1; k < m; ++k) {
        const std::size_t e = (firstEdge + k) % m;
        if (normal[e].isNull())
            normal[e] = normal[prev(e)];
    }

    // The fringe's outer corners: half a pixel out, mitred (to a limit) at corners. A corner's
    // full mitre (how far in its inner corner would be) is kept for the tips.
    std::vector<QPointF>& outer = outer_;
    std::vector<float>& mitre = mitre_;
    outer.resize(m);
    mitre.resize(m);
    for (std::size_t e = 0; e < m; ++e) {
        const QPointF& n1 = normal[prev(e)];
        const QPointF& n2 = normal[e];
        const double c = 1.0 + dot(n1, n2);
        QPointF v;
        if (c > 1e-6) {
            v = (n1 + n2) / c; // length 1 / cos(half the turn)
            const double len = std::sqrt(2.0 / c);
            mitre[e] = float(len);
            if (len > kMiterLimit)
                v *= kMiterLimit / len;
        } else {
            // The outline turns back on itself: out along the edge that arrives.
            const QPointF d = o[e] - o[prev(e)];
            const double len = length(d);
            v = len > 1e-9 ? d * (kMiterLimit / len) : n1 * kMiterLimit;
            mitre[e] = 1e6f;
        }
        outer[e] = o[e] + v * h;
    }

    // The inner corners: half a pixel in along each pair's line across the ribbon, or both at
    // its middle where the ribbon is narrower than a pixel, with the colour at the share the
    // width covers (a ramp from 0 to k over w + 1 pixels holds w pixels of colour).
    std::vector<QPointF>& inner = inner_;
    inner.resize(m);
    std::vector<double>& cover = coverage_;
    cover.assign(m, 1.0);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t l = s0 + i, r = m - 1 - i;
        const QPointF u = o[r] - o[l];
        const double w = length(u);
        if (w > 2.0 * h) {
            inner[l] = o[l] + u * (h / w);
            inner[r] = o[r] - u * (h / w);
        } else {
            inner[l] = inner[r] = (o[l] + o[r]) / 2.0;
            const double px = w * dpr_;
            cover[l] = cover[r] = 2.0 * px / (px + 1.0);
        }
    }
    // A tip's inner corner goes in by its mitre (to the limit), towards the middle of the
    // nearest pair and no further. A blunt tip keeps that pair's cover; a sharp one covers
    // little of the pixel it ends in, so its colour fades with the sharpness.
    const auto tipInner = [&](std::size_t t, std::size_t pair) {
        const std::size_t l = s0 + pair, r = m - 1 - pair;
        const QPointF mid = (inner[l] + inner[r]) / 2.0;
        const double d = length(mid - o[t]);
        const double in = h * std::min(double(mitre[t]), kMiterLimit);
        inner[t] = d <= in ? mid : o[t] + (mid - o[t]) * (in / d);
        cover[t] = std::min(cover[l], cover[r]) * std::min(1.0, kMiterLimit / double(mitre[t]));
    };
    if (startTip)
        tipInner(0, 0);
    if (endTip)
        tipInner(s0 + n, n - 1);

    std::vector<MeshVertex>& colours = colours_;
    colours.resize(m);
    for (std::size_t e = 0; e < m; ++e)
        colours[e] = covered(colour, cover[e]);
    const MeshVertex none = covered(colour, 0.0);
    // Every corner's inner vertex, then its outer one, after the vertices so far, pair by pair
    // along the ribbon (the start tip, a[0], b[0], a[1], b[1] … the end tip): every triangle
    // then uses vertices close together, and a ribbon too long for one node can be cut. Where a
    // pair's inner corners meet in the middle they are one vertex.
    if (vertices_.size() - (cuts_.empty() ? 0 : cuts_.back().vertex) >= kCutSpacing)
        cuts_.push_back({vertices_.size(), indices_.size()});
    std::vector<std::uint32_t>& I = innerIndex_;
    std::vector<std::uint32_t>& O = outerIndex_;
    I.resize(m);
    O.resize(m);
    const auto addCorner = [&](std::size_t e, bool innerShared) {
        MeshVertex v = none;
        v.x = float(outer[e].x());
        v.y = float(outer[e].y());
        if (!innerShared) {
            I[e] = std::uint32_t(vertices_.size());
            MeshVertex in = colours[e];
            in.x = float(inner[e].x());
            in.y = float(inner[e].y());
            vertices_.push_back(in);
        }
        O[e] = std::uint32_t(vertices_.size());
        vertices_.push_back(v);
    };
    if (startTip)
        addCorner(0, false);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t l = s0 + i, r = m - 1 - i;
        addCorner(l, false);
        const bool met = inner[l] == inner[r] && std::memcmp(&colours[l], &colours[r], sizeof(MeshVertex)) == 0;
        if (met)
            I[r] = I[l];
        addCorner(r, met);
    }
    if (endTip)
        addCorner(s0 + n, false);
    // The inside, pair to pair and out to the tips; then the fringe along every edge.
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const std::size_t l0 = s0 + i, r0 = m - 1 - i, l1 = l0 + 1, r1 = r0 - 1;
        triangle(I[l0], I[r0], I[l1]);
        triangle(I[r0], I[r1], I[l1]);
    }
    if (startTip)
        triangle(I[0], I[s0], I[m - 1]);
    if (endTip) {
        const std::size_t t = s0 + n;
        triangle(I[t - 1], I[t], I[t + 1]);
    }
    for (std::size_t e = 0; e < m; ++e) {
        const std::size_t f = next(e);
        triangle(I[e], I[f], O[e]);
        triangle(I[f], O[f], O[e]);
    }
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
            const QPointF c1 = map(QPointF(area.elementAt(i)));
            const QPointF c2 = map(QPointF(area.elementAt(i + 1)));
            const QPointF p1 = map(QPointF(area.elementAt(i + 2)));
            flattenCubic(p0, c1, c2, p1, cubicSegments(p0, c1, c2, p1, dpr_), pts);
            i += 2;
            continue;
        }
        pts.push_back(map(QPointF(e)));
    }
    if (pts.size() > 1 && pts.back() == pts.front())
        pts.pop_back(); // the closing line
    const std::size_t m = pts.size();
    if (m < 3)
        return;
    if (m == 3) {
        // A triangle: its shortest side is the base, the corner facing it the tip.
        std::size_t base = 0;
        double shortest = -1.0;
        for (std::size_t i = 0; i < 3; ++i) {
            const QPointF d = pts[(i + 1) % 3] - pts[i];
            const double len = d.x() * d.x() + d.y() * d.y();
            if (shortest < 0.0 || len < shortest) {
                shortest = len;
                base = i;
            }
        }
        std::rotate(pts.begin(), pts.begin() + std::ptrdiff_t((base + 1) % 3), pts.end());
    }
    // The outline goes up one side and back down the other: point i faces point m − 1 − i, and
    // an odd outline's middle point is a tip.
    std::vector<QPointF>& down = scratch2_;
    down.assign(pts.rbegin(), pts.rbegin() + std::ptrdiff_t(m / 2));
    ribbon(std::span<const QPointF>(pts.data(), m - m / 2), down, colourVertex(colour));
}

void CanvasMesh::fillLeaf(const LeafOutline& leaf, const QColor& colour)
{
    if (colour.alpha() == 0)
        return;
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

void CanvasMesh::strokePolygon(std::span<const QPointF> points, const QPen& pen)
{
    if (pen.style() == Qt::NoPen || pen.color().alpha() == 0 || points.size() < 2)
        return;
    // The sides without caps, then each corner's bevel: the triangle between the ends of the
    // two sides that meet there, on both sides of the corner (the inner one lies under the sides).
    QPen side = pen;
    side.setCapStyle(Qt::FlatCap);
    const std::size_t n = points.size();
    for (std::size_t i = 0; i < n; ++i)
        strokeSegment(points[i], points[(i + 1) % n], side);
    const double half = 0.5 * pen.widthF() * std::sqrt(std::abs(toItem_.m11() * toItem_.m22()));
    const MeshVertex colour = colourVertex(pen.color());
    const auto normal = [&](const QPointF& from, const QPointF& to) {
        const QPointF d = map(to) - map(from);
        const double len = std::sqrt(dot(d, d));
        return len > 0.0 ? QPointF(-d.y(), d.x()) * (half / len) : QPointF();
    };
    for (std::size_t i = 0; i < n; ++i) {
        const QPointF v = map(points[i]);
        const QPointF n1 = normal(points[(i + n - 1) % n], points[i]), n2 = normal(points[i], points[(i + 1) % n]);
        for (const double k : {1.0, -1.0}) {
            const QPointF a[2] = {v + n1 * k, v}, b[1] = {v + n2 * k};
            ribbon(a, b, colour);
        }
    }
}

void CanvasMesh::strokeSegment(const QPointF& from, const QPointF& to, const QPen& pen)
{
    if (pen.style() == Qt::NoPen || pen.color().alpha() == 0)
        return;
    QPointF a = map(from), b = map(to);
    QPointF d = b - a;
    const double len = std::sqrt(dot(d, d));
    if (len <= 0.0)
        return;
    d /= len;
    const double half = 0.5 * pen.widthF() * std::sqrt(std::abs(toItem_.m11() * toItem_.m22()));
    if (pen.capStyle() == Qt::SquareCap) {
        a -= d * half;
        b += d * half;
    }
    const QPointF n(-d.y() * half, d.x() * half);
    const QPointF sideA[2] = {a + n, b + n}, sideB[2] = {a - n, b - n};
    ribbon(sideA, sideB, colourVertex(pen.color()));
}

void CanvasMesh::thinned(std::span<const QPointF> line, std::vector<QPointF>& out) const
{
    out.clear();
    long long bucket = 0;
    for (const QPointF& q : line) {
        const QPointF p = map(q);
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
    const double baseY = map(QPointF(0.0, base)).y();
    std::vector<QPointF>& down = scratch2_;
    down.clear();
    for (const QPointF& p : pts)
        down.emplace_back(p.x(), baseY);
    // From the start at the base, along the top to the end at the base, back along the base.
    const QPointF start = map(QPointF(startX, base));
    pts.push_back(map(QPointF(endX, base)));
    ribbon(pts, down, colourVertex(colour), &start);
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
    // Each point moves off by half the width along the mean of its segments' normals.
    const auto offset = [&](std::size_t i) {
        const QPointF a = pts[i == 0 ? 0 : i - 1], b = pts[std::min(i + 1, pts.size() - 1)];
        QPointF d = b - a;
        const double len = length(d);
        d = len > 0.0 ? d / len : QPointF(1.0, 0.0);
        return QPointF(-d.y(), d.x()) * half;
    };
    std::vector<QPointF>& a = scratch_;
    std::vector<QPointF>& b = sideB_;
    a.clear();
    b.clear();
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const QPointF off = offset(i);
        a.push_back(pts[i] + off);
        b.push_back(pts[i] - off);
    }
    ribbon(a, b, colourVertex(pen.color()));
}

} // namespace sorv
