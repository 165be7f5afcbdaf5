/*
 * Turns each flash and spark into coloured triangles and copies them into the node's vertex
 * buffer. The shapes come through a visitor, which appends to a plain list where every three
 * vertices form one triangle. Colours are premultiplied and added to what lies below, so a vertex
 * of all zeros contributes nothing and serves as the faded end of an edge. The list is kept
 * between frames to reuse its memory.
 */
#include "canvas/view/leaf_pop_node.h"

#include "canvas/painters/canvas_render.h"
#include "canvas/painters/leaf_juice.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace sorv {

namespace {

struct Premultiplied {
    float r = 0, g = 0, b = 0, a = 0;
};

Premultiplied premultiplied(const Rgba& c, double opacity)
{
    const double a = std::clamp(c.opacity, 0.0, 1.0) * std::clamp(opacity, 0.0, 1.0);
    return {float(c.red * a), float(c.green * a), float(c.blue * a), float(a)};
}

Premultiplied mix(const Premultiplied& a, const Premultiplied& b, double t)
{
    const auto f = float(std::clamp(t, 0.0, 1.0));
    return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f, a.a + (b.a - a.a) * f};
}

// Appends to the caller's list without clearing it, and holds only a reference, so the list must
// outlive the visitor.
class PopTriangles final : public LeafJuice::ShapeVisitor {
public:
    explicit PopTriangles(std::vector<AdditiveColourVertex>& out) : out_(out) {}

    void flash(const PopFlashShape& f, const LeafJuice::Flash& source) override
    {
        const Premultiplied core = premultiplied(source.core.a, f.coreOpacity);
        const Premultiplied rim = premultiplied(source.core.b, f.coreOpacity);
        // The gradient's colour at a fraction of the radius.
        const auto at = [&](double t) { return t <= 0.3 ? core : mix(core, rim, (t - 0.3) / 0.7); };
        // Sixteen spokes: the octagon's corners and the midpoints of its edges.
        constexpr int kSpokes = 16;
        std::array<QPointF, kSpokes> outer;
        std::array<double, kSpokes> outerT;
        const auto& corners = popOctagonCorners();
        for (int k = 0; k < 8; ++k) {
            const QPointF a = corners[std::size_t(k)], b = corners[std::size_t((k + 1) % 8)];
            outer[std::size_t(2 * k)] = a;
            outerT[std::size_t(2 * k)] = 1.0;
            const QPointF mid = (a + b) / 2.0;
            outer[std::size_t(2 * k + 1)] = mid;
            // An edge's midpoint lies nearer the centre than its corners, so it must not get the
            // full rim colour. In a regular octagon with corners at distance 1 it is at about
            // 0.92, which gives a mix of about 0.89.
            outerT[std::size_t(2 * k + 1)] = std::hypot(mid.x(), mid.y());
        }
        const QPointF P = f.centre;
        const double R = f.radius;
        for (int k = 0; k < kSpokes; ++k) {
            const auto i = std::size_t(k), j = std::size_t((k + 1) % kSpokes);
            // Dividing by the spoke's own length puts every inner point at exactly 0.3 of the
            // radius, where the gradient starts to change.
            const QPointF innerI = P + 0.3 * R * outer[i] / outerT[i];
            const QPointF innerJ = P + 0.3 * R * outer[j] / outerT[j];
            const QPointF outerI = P + R * outer[i], outerJ = P + R * outer[j];
            // One triangle fills the flat core and two fill the ring piece outside it, which makes
            // 48 over the sixteen spokes.
            triangle(P, core, innerI, core, innerJ, core);
            triangle(innerI, core, outerI, at(outerT[i]), outerJ, at(outerT[j]));
            triangle(innerI, core, outerJ, at(outerT[j]), innerJ, core);
        }
        const Premultiplied glint = premultiplied(source.glint, f.glintOpacity);
        const double L = f.glintLength;
        // Two thin diamonds, one lying and one standing, cross to form the glint.
        diamond(P, L, 0.9, glint);
        diamond(P, 0.9, L, glint);
    }

    void spark(const PopSparkShape& s, const LeafJuice::Spark& source) override
    {
        if (s.hasStreak) {
            const Premultiplied a = premultiplied(source.streak.a, s.streakOpacity);
            const Premultiplied b = premultiplied(source.streak.b, s.streakOpacity);
            // The streak is a taper: its tail is 0.3 times as wide as its head. The corners run
            // tail, head, head, tail, so the colours below must keep the order a, b, b, a.
            const QPointF tailOffset = 0.3 * s.halfWidth * s.normal, headOffset = s.halfWidth * s.normal;
            const std::array<QPointF, 4> quad{s.tail + tailOffset, s.head + headOffset, s.head - headOffset,
                                              s.tail - tailOffset};
            fringed(quad, {a, b, b, a});
        }
        diamond(s.head, s.size, s.size, premultiplied(source.color, s.opacity));
    }

private:
    void vertex(const QPointF& p, const Premultiplied& c)
    {
        out_.push_back({float(p.x()), float(p.y()), c.r, c.g, c.b, c.a});
    }
    void triangle(const QPointF& a, const Premultiplied& ca, const QPointF& b, const Premultiplied& cb,
                  const QPointF& c, const Premultiplied& cc)
    {
        vertex(a, ca);
        vertex(b, cb);
        vertex(c, cc);
    }
    // A diamond of half width hw and half height hh around c.
    void diamond(const QPointF& c, double hw, double hh, const Premultiplied& colour)
    {
        const std::array<QPointF, 4> corners{QPointF(c.x() - hw, c.y()), QPointF(c.x(), c.y() - hh),
                                             QPointF(c.x() + hw, c.y()), QPointF(c.x(), c.y() + hh)};
        fringed(corners, {colour, colour, colour, colour});
    }

    // A convex quadrilateral with its edges antialiased: the inside is drawn half a pixel in from
    // each edge, and a fringe of one pixel around it fades to nothing. The colour a pixel gets
    // adds up to the share of it the shape covers, as with the painter's antialiasing (colours
    // are added, so the fringe's shares are exact). Sharp corners move at most a pixel.
    void fringed(const std::array<QPointF, 4>& p, const std::array<Premultiplied, 4>& colours)
    {
        // The shoelace sum is twice the signed area. Its sign gives the winding, so callers may
        // pass the corners in either direction.
        double area = 0.0;
        for (std::size_t i = 0; i < 4; ++i)
            area += p[i].x() * p[(i + 1) % 4].y() - p[(i + 1) % 4].x() * p[i].y();
        // Written as a negated comparison so that a NaN area is rejected along with a flat shape.
        if (!(std::abs(area) > 1e-9))
            return;
        const double outwards = area > 0.0 ? 1.0 : -1.0; // y down: a positive area turns clockwise
        const auto normal = [&](const QPointF& a, const QPointF& b) {
            const QPointF d = b - a;
            const double len = std::hypot(d.x(), d.y());
            // An edge without length gives a zero normal, which leaves the direction at that
            // corner to its other edge.
            return len > 0.0 ? QPointF(-d.y(), d.x()) * (-outwards / len) : QPointF();
        };
        std::array<QPointF, 4> inner, outer;
        for (std::size_t i = 0; i < 4; ++i) {
            const QPointF n1 = normal(p[(i + 3) % 4], p[i]), n2 = normal(p[i], p[(i + 1) % 4]);
            QPointF bisector = n1 + n2;
            const double blen = std::hypot(bisector.x(), bisector.y());
            // When the two normals cancel out there is no bisector, so the next edge's normal is
            // used.
            bisector = blen > 1e-9 ? bisector / blen : n2;
            const double along = bisector.x() * n2.x() + bisector.y() * n2.y();
            // Moving a corner by 0.5 / along shifts both its edges by half a pixel. At a right
            // angle along is about 0.71, and so is the reach. Sharper corners would need ever
            // longer moves, so from 0.5 down the reach stays at 1.
            const double reach = along > 0.5 ? std::min(0.5 / along, 1.0) : 1.0;
            inner[i] = p[i] - reach * bisector;
            outer[i] = p[i] + reach * bisector;
        }
        const Premultiplied none;
        triangle(inner[0], colours[0], inner[1], colours[1], inner[2], colours[2]);
        triangle(inner[0], colours[0], inner[2], colours[2], inner[3], colours[3]);
        for (std::size_t i = 0; i < 4; ++i) {
            const std::size_t j = (i + 1) % 4;
            // Each edge gets two triangles from the full colour inside to nothing outside, eight
            // in all besides the two of the interior.
            triangle(inner[i], colours[i], outer[i], none, outer[j], none);
            triangle(inner[i], colours[i], outer[j], none, inner[j], colours[j]);
        }
    }

    std::vector<AdditiveColourVertex>& out_;
};

} // namespace

void leafPopTriangles(LeafJuice& juice, const CanvasCamera& camera, double now, std::vector<AdditiveColourVertex>& out)
{
    PopTriangles triangles(out);
    juice.visitShapes(triangles, camera.tx, camera.ty, camera.sx, camera.sy, now);
}

LeafPopNode::LeafPopNode() : geometry_(additiveColourAttributes(), 0)
{
    geometry_.setDrawingMode(QSGGeometry::DrawTriangles);
    geometry_.setVertexDataPattern(QSGGeometry::StreamPattern);
    // Geometry and material are members, and the node is not flagged as their owner, so it does
    // not delete them.
    setGeometry(&geometry_);
    setMaterial(&material_);
    // Room for every pool full: flashes of 48 triangles and two fringed diamonds of 10, sparks of
    // a fringed streak and diamond.
    vertices_.reserve(std::size_t(LeafJuice::kFlashes) * 68 * 3 + std::size_t(LeafJuice::kSparks) * 20 * 3);
}

void LeafPopNode::setPops(LeafJuice& juice, const CanvasCamera& camera, double now)
{
    vertices_.clear();
    leafPopTriangles(juice, camera, now, vertices_);
    const int n = int(vertices_.size());
    // The buffer is reallocated only when the count changes. Its old contents need no saving,
    // since the copy below overwrites all of it.
    if (geometry_.vertexCount() != n)
        geometry_.allocate(n);
    if (n > 0)
        std::memcpy(geometry_.vertexData(), vertices_.data(), vertices_.size() * sizeof(AdditiveColourVertex));
    // Writing through vertexData() is not noticed by the scene graph, so without this mark the new
    // vertices might not be drawn.
    markDirty(QSGNode::DirtyGeometry);
}

} // namespace sorv
