/*
 * Turns painter-like calls into one list of triangles with premultiplied vertex colours, and a
 * list of images. reset starts a new list; save, restore and the transform calls work on a stack
 * whose top state maps each shape as it is added, so later changes leave earlier triangles alone.
 * With antialiasing on, rectangles and convex shapes go through fringed_, while lines get their
 * soft edges in segment. Vertices keep the order of the calls, and each image records its place
 * among them.
 */
#include "canvas/painters/scene_mesh.h"

#include <algorithm>
#include <cmath>

namespace sorv {

namespace {

// Opacity scales all four channels because the colour is already premultiplied; scaling alpha
// alone would leave the colour too strong for it. The position is left for triangle to fill in.
MeshVertex premultiplied(const QColor& c, double opacity = 1.0)
{
    const QRgb p = qPremultiply(c.rgba());
    const double k = std::clamp(opacity, 0.0, 1.0);
    MeshVertex v;
    v.r = std::uint8_t(std::lround(qRed(p) * k));
    v.g = std::uint8_t(std::lround(qGreen(p) * k));
    v.b = std::uint8_t(std::lround(qBlue(p) * k));
    v.a = std::uint8_t(std::lround(qAlpha(p) * k));
    return v;
}

} // namespace

void SceneMesh::reset(const QRectF& clip, double devicePixelRatio)
{
    stack_.assign(1, State{});
    clip_ = clip;
    // segment divides by this, so zero, negative and NaN ratios become 1.
    dpr_ = devicePixelRatio > 0.0 ? devicePixelRatio : 1.0;
    vertices_.clear();
    images_.clear();
}

void SceneMesh::save()
{
    stack_.push_back(stack_.back());
}

void SceneMesh::restore()
{
    // The bottom state stays, so a surplus restore still leaves stack_.back() valid.
    if (stack_.size() > 1)
        stack_.pop_back();
}

void SceneMesh::translate(double dx, double dy)
{
    stack_.back().transform.translate(dx, dy);
}

void SceneMesh::scale(double sx, double sy)
{
    stack_.back().transform.scale(sx, sy);
}

void SceneMesh::rotate(double degrees)
{
    stack_.back().transform.rotate(degrees);
}

void SceneMesh::setAntialiased(bool on)
{
    stack_.back().antialiased = on;
}

void SceneMesh::triangle(const QPointF& a, const QPointF& b, const QPointF& c, const MeshVertex& ca,
                         const MeshVertex& cb, const MeshVertex& cc)
{
    for (const auto& [q, colour] : {std::pair{&a, &ca}, std::pair{&b, &cb}, std::pair{&c, &cc}}) {
        MeshVertex v = *colour;
        v.x = float(q->x());
        v.y = float(q->y());
        vertices_.push_back(v);
    }
}

void SceneMesh::quad(const QPointF& a0, const QPointF& b0, const QPointF& a1, const QPointF& b1,
                     const MeshVertex& colour)
{
    triangle(a0, b0, a1, colour, colour, colour);
    triangle(b0, b1, a1, colour, colour, colour);
}

// Tests only the bounding box, so a slanted shape near a corner may pass though none of it shows;
// an empty span counts as outside. margin leaves room for fringes and stroke width, which the
// points do not include.
bool SceneMesh::outsideClip(std::span<const QPointF> itemPoints, double margin) const
{
    double left = HUGE_VAL, right = -HUGE_VAL, top = HUGE_VAL, bottom = -HUGE_VAL;
    for (const QPointF& q : itemPoints) {
        left = std::min(left, q.x());
        right = std::max(right, q.x());
        top = std::min(top, q.y());
        bottom = std::max(bottom, q.y());
    }
    return right < clip_.left() - margin || left > clip_.right() + margin || bottom < clip_.top() - margin ||
        top > clip_.bottom() + margin;
}

void SceneMesh::fillAntialiased(std::span<const QPointF> sideA, std::span<const QPointF> sideB, const QColor& colour)
{
    // The sides must come in untransformed, since fringed_ is given the transform itself; mapped
    // points would be transformed twice.
    fringed_.reset(stack_.back().transform, dpr_);
    fringed_.fillRibbon(sideA, sideB, colour);
    fringed_.appendTriangles(vertices_);
}

void SceneMesh::fillRect(const QRectF& r, const QColor& colour)
{
    if (colour.alpha() == 0 || r.isEmpty())
        return;
    const QTransform& t = stack_.back().transform;
    const QPointF corners[4] = {t.map(r.topLeft()), t.map(r.topRight()), t.map(r.bottomLeft()), t.map(r.bottomRight())};
    if (outsideClip(corners, 1.0))
        return;
    if (stack_.back().antialiased) {
        const QPointF top[2] = {r.topLeft(), r.topRight()}, bottom[2] = {r.bottomLeft(), r.bottomRight()};
        fillAntialiased(top, bottom, colour);
        return;
    }
    quad(corners[0], corners[1], corners[2], corners[3], premultiplied(colour));
}

void SceneMesh::fillVerticalGradient(const QRectF& r, const QColor& top, const QColor& bottom)
{
    const QTransform& t = stack_.back().transform;
    const QPointF tl = t.map(r.topLeft()), tr = t.map(r.topRight()), bl = t.map(r.bottomLeft()),
                  br = t.map(r.bottomRight());
    const MeshVertex up = premultiplied(top), down = premultiplied(bottom);
    // Both triangles have the same colours at the ends of their shared diagonal, tr to bl, so the
    // fade meets there without a seam.
    triangle(tl, tr, bl, up, up, down);
    triangle(tr, br, bl, up, down, down);
}

void SceneMesh::fillSilhouette(std::span<const QPointF> top, double startX, double endX, double base,
                               const QColor& colour)
{
    // Expects the points in order of x between startX and endX: the pieces then only touch,
    // whereas overlapping ones would blend a translucent colour twice. The end triangles slope
    // from the base to the first and last points, and have no area when startX or endX equals that
    // point's x.
    if (top.empty() || colour.alpha() == 0)
        return;
    const QTransform& t = stack_.back().transform;
    const MeshVertex c = premultiplied(colour);
    // A band of quads from each point down to the base (the base is horizontal in the scene).
    const auto down = [&](const QPointF& q) { return t.map(QPointF(q.x(), base)); };
    const QPointF first = t.map(top.front()), last = t.map(top.back());
    triangle(t.map(QPointF(startX, base)), first, down(top.front()), c, c, c);
    QPointF prev = first;
    for (std::size_t i = 1; i < top.size(); ++i) {
        const QPointF next = t.map(top[i]);
        quad(prev, down(top[i - 1]), next, down(top[i]), c);
        prev = next;
    }
    triangle(last, t.map(QPointF(endX, base)), down(top.back()), c, c, c);
}

void SceneMesh::fillConvex(std::span<const QPointF> outline, const QColor& colour)
{
    if (outline.size() < 3 || colour.alpha() == 0)
        return;
    const QTransform& t = stack_.back().transform;
    scratch_.clear();
    for (const QPointF& q : outline)
        scratch_.push_back(t.map(q));
    if (outsideClip(scratch_, 1.0))
        return;
    if (stack_.back().antialiased) {
        // Up one side and back down the other: the first half faces the second, reversed.
        const std::size_t half = (outline.size() + 1) / 2;
        // Five points split into p0, p1, p2 against p4, p3, so both sides run the same way. They
        // come from outline rather than scratch_, which is already mapped.
        sideB_.assign(outline.rbegin(), outline.rend() - std::ptrdiff_t(half));
        fillAntialiased(outline.first(half), sideB_, colour);
        return;
    }
    const MeshVertex c = premultiplied(colour);
    // A fan from the first corner, which covers the outline correctly only while it is convex.
    for (std::size_t i = 1; i + 1 < scratch_.size(); ++i)
        triangle(scratch_[0], scratch_[i], scratch_[i + 1], c, c, c);
}

double SceneMesh::penWidth(const QPen& pen) const
{
    const QTransform& t = stack_.back().transform;
    // The geometric mean of the scales: a width of 1 under scale(2, 8) becomes 4. A mirroring
    // transform has a negative determinant, hence the abs.
    return pen.widthF() * std::sqrt(std::abs(t.determinant()));
}

void SceneMesh::segment(QPointF a, QPointF b, double width, double extend, const QColor& colour)
{
    QPointF d = b - a;
    const double len = std::hypot(d.x(), d.y());
    // A segment of no length has no direction to take a normal from.
    if (!(len > 0.0))
        return;
    d /= len;
    a -= d * extend;
    b += d * extend;
    const QPointF n(-d.y(), d.x());
    if (!stack_.back().antialiased) {
        const QPointF h = n * (width / 2.0);
        quad(a + h, a - h, b + h, b - h, premultiplied(colour));
        return;
    }
    // Coverage across the line: full over the core, falling to none over one device pixel on
    // each side; a line thinner than a pixel is a pixel wide at its share of the colour.
    const double fringe = 1.0 / dpr_;
    // Summed across the line, the coverage equals the width. At a ratio of 2 the fringe is 0.5:
    // width 2 has a core of 1.5 and two fringes averaging half, 1.5 + 0.5 = 2; width 0.25 has no
    // core and two fringes at opacity 0.5, again 0.25.
    const double opacity = std::min(width / fringe, 1.0);
    const double core = std::max(width - fringe, 0.0) / 2.0;
    const double outer = core + fringe;
    const MeshVertex full = premultiplied(colour, opacity), none{};
    const QPointF hc = n * core, ho = n * outer;
    if (core > 0.0)
        quad(a + hc, a - hc, b + hc, b - hc, full);
    // Each fringe fades from the core's edge to nothing at its outer edge.
    for (const double side : {1.0, -1.0}) {
        const QPointF ai = a + hc * side, bi = b + hc * side, ao = a + ho * side, bo = b + ho * side;
        triangle(ai, ao, bi, full, none, full);
        triangle(ao, bo, bi, none, none, full);
    }
}

void SceneMesh::strokePolygon(std::span<const QPointF> points, const QPen& pen)
{
    if (points.size() < 2 || pen.style() == Qt::NoPen || pen.color().alpha() == 0)
        return;
    const QTransform& t = stack_.back().transform;
    const double width = penWidth(pen);
    scratch_.clear();
    for (const QPointF& q : points)
        scratch_.push_back(t.map(q));
    if (outsideClip(scratch_, width + 1.0))
        return;
    // The sides meet without joins: at these widths a join is a fraction of a pixel.
    for (std::size_t i = 0; i < scratch_.size(); ++i)
        segment(scratch_[i], scratch_[(i + 1) % scratch_.size()], width, 0.0, pen.color());
}

void SceneMesh::strokeLine(const QPointF& a, const QPointF& b, const QPen& pen)
{
    if (pen.style() == Qt::NoPen || pen.color().alpha() == 0)
        return;
    const QTransform& t = stack_.back().transform;
    const double width = penWidth(pen);
    const QPointF ends[2] = {t.map(a), t.map(b)};
    if (outsideClip(ends, width + 1.0))
        return;
    // Round caps are drawn like square ones, half a width past each end; the clip margin above
    // covers them.
    const double cap = pen.capStyle() == Qt::FlatCap ? 0.0 : width / 2.0;
    segment(ends[0], ends[1], width, cap, pen.color());
}

void SceneMesh::image(const QRectF& target, const QImage& image)
{
    if (image.isNull())
        return;
    // The vertex count marks where the image falls among the triangles. mapRect gives the upright
    // bounding rectangle of the mapped target.
    images_.push_back({stack_.back().transform.mapRect(target), image, vertices_.size()});
}

} // namespace sorv
