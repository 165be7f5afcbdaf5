/*
 * Turns leaf pops into one flat list of coloured triangles and uploads it as a scene graph node.
 * Each frame the juice walks its live shapes and calls back into a visitor, which appends vertices
 * to a buffer; the node then copies that buffer into its geometry. Gradients come from
 * interpolating vertex colours, so the meshes are cut where a gradient changes slope. Vertices are
 * written in points already placed by the camera.
 */
#include "canvas/leaf_pop_node.h"

#include "canvas/canvas_render.h"
#include "canvas/leaf_juice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sorv {

namespace {

struct Premultiplied {
    float r = 0, g = 0, b = 0, a = 0;
};

// Both opacities are clamped and multiplied, then scale the colour: 0.8 and 0.5 give alpha 0.4, so
// a red of 0.5 becomes 0.2. Red, green and blue themselves are not clamped.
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

// Appends to a vector it only references, which must outlive the visitor, and never clears it.
class PopTriangles final : public LeafJuice::ShapeVisitor {
public:
    explicit PopTriangles(std::vector<AdditiveColourVertex>& out) : out_(out) {}

    // Draws a core-coloured disc out to 0.3 of the radius, a ring fading to the rim colour, and
    // two crossed glints. The vertices at 0.3 are needed because a plain fan from the centre would
    // start fading at the centre. That makes 16 spokes of 3 triangles plus 2 diamonds of 2, so 52
    // in all.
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
            // An edge's midpoint lies nearer the centre than its corners, so it gets its own
            // gradient position. For a regular octagon with corners at distance 1 this is about
            // 0.924, a mix of (0.924 - 0.3) / 0.7, or about 0.89. Without midpoints the edge would
            // show the corner colour all along.
            outerT[std::size_t(2 * k + 1)] = std::hypot(mid.x(), mid.y());
        }
        const QPointF P = f.centre;
        const double R = f.radius;
        for (int k = 0; k < kSpokes; ++k) {
            const auto i = std::size_t(k), j = std::size_t((k + 1) % kSpokes);
            // Dividing by outerT makes a unit direction, so all inner points lie at 0.3 R even
            // though the midpoints are closer in. This relies on the corners having length 1.
            const QPointF innerI = P + 0.3 * R * outer[i] / outerT[i];
            const QPointF innerJ = P + 0.3 * R * outer[j] / outerT[j];
            const QPointF outerI = P + R * outer[i], outerJ = P + R * outer[j];
            triangle(P, core, innerI, core, innerJ, core);
            triangle(innerI, core, outerI, at(outerT[i]), outerJ, at(outerT[j]));
            triangle(innerI, core, outerJ, at(outerT[j]), innerJ, core);
        }
        const Premultiplied glint = premultiplied(source.glint, f.glintOpacity);
        const double L = f.glintLength;
        diamond(P, L, 0.9, glint);
        diamond(P, 0.9, L, glint);
    }

    void spark(const PopSparkShape& s, const LeafJuice::Spark& source) override
    {
        if (s.hasStreak) {
            const Premultiplied a = premultiplied(source.streak.a, s.streakOpacity);
            const Premultiplied b = premultiplied(source.streak.b, s.streakOpacity);
            // The streak is a quad of two triangles that narrows to 0.3 of the head's width at the
            // tail.
            const QPointF tailOffset = 0.3 * s.halfWidth * s.normal, headOffset = s.halfWidth * s.normal;
            triangle(s.tail + tailOffset, a, s.head + headOffset, b, s.head - headOffset, b);
            triangle(s.tail + tailOffset, a, s.head - headOffset, b, s.tail - tailOffset, a);
        }
        diamond(s.head, s.size, s.size, premultiplied(source.color, s.opacity));
    }

private:
    void vertex(const QPointF& p, const Premultiplied& c)
    {
        // setPops() copies these structs byte for byte, so the field order must match
        // additiveColourAttributes().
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
        const QPointF l(c.x() - hw, c.y()), t(c.x(), c.y() - hh), r(c.x() + hw, c.y()), b(c.x(), c.y() + hh);
        triangle(l, colour, t, colour, r, colour);
        triangle(l, colour, r, colour, b, colour);
    }

    std::vector<AdditiveColourVertex>& out_;
};

} // namespace

// Adds to whatever the vector already holds; a caller wanting only this frame's pops clears it
// first.
void leafPopTriangles(LeafJuice& juice, const CanvasCamera& camera, double now, std::vector<AdditiveColourVertex>& out)
{
    PopTriangles triangles(out);
    juice.visitShapes(triangles, camera.tx, camera.ty, camera.sx, camera.sy, now);
}

LeafPopNode::LeafPopNode() : geometry_(additiveColourAttributes(), 0)
{
    geometry_.setDrawingMode(QSGGeometry::DrawTriangles);
    geometry_.setVertexDataPattern(QSGGeometry::StreamPattern);
    // The geometry and material are members and no ownership flag is set, so the scene graph does
    // not delete them.
    setGeometry(&geometry_);
    setMaterial(&material_);
    // Room for every pool full: flashes of 52 triangles, sparks of 4.
    vertices_.reserve(std::size_t(LeafJuice::kFlashes) * 52 * 3 + std::size_t(LeafJuice::kSparks) * 4 * 3);
}

void LeafPopNode::setPops(LeafJuice& juice, const CanvasCamera& camera, double now)
{
    vertices_.clear();
    leafPopTriangles(juice, camera, now, vertices_);
    const int n = int(vertices_.size());
    // Reallocates only when the count changes; with no pops the count drops to zero, which removes
    // the last frame's triangles.
    if (geometry_.vertexCount() != n)
        geometry_.allocate(n);
    if (n > 0)
        std::memcpy(geometry_.vertexData(), vertices_.data(), vertices_.size() * sizeof(AdditiveColourVertex));
    // Needed on each call, since positions and colours can change while the vertex count stays the
    // same.
    markDirty(QSGNode::DirtyGeometry);
}

} // namespace sorv
