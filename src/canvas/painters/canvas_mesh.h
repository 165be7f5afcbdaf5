#pragma once

// The row styles' shapes as triangles with a colour at every corner, for a GPU to fill and
// blend: a shape sink that maps each shape to item coordinates and cuts it into triangles that
// never overlap one another (a translucent leaf blended twice where two of its triangles met
// would show a seam). Leaves, blade halves and a leaf's light are ribbons between their two
// sides, taken as points (no path is built for them); a silhouette is a ribbon from its top down
// to its base; an outline is a ribbon of the pen's width. Edges are antialiased in the mesh
// itself, so it needs no multisampling: the inside of a shape is drawn half a device pixel in
// from its outline, and a fringe of one device pixel around it fades from the colour to
// nothing; where a ribbon is thinner than a device pixel its two sides meet in the middle at the
// share of the colour its width covers. A silhouette or outline with several points to a device
// pixel keeps the highest point of each half pixel. The triangles share their corners: each
// corner is one vertex, and the triangles are three indices each into the vertices, so a GPU
// works out about one vertex per triangle instead of three. Filled by one thread.

#include "canvas/painters/shape_sink.h"

#include <QTransform>

#include <cstdint>
#include <optional>
#include <vector>

namespace sorv {

// The layout of Qt Quick's coloured 2D point: position, then premultiplied colour bytes.
struct MeshVertex {
    float x = 0.0f, y = 0.0f;
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
};

// A place where the mesh may be cut in two: the triangles from `index` on use only the vertices
// from `vertex` on, and those before it only the ones before.
struct MeshCut {
    std::size_t vertex = 0, index = 0;
};

class CanvasMesh final : public ShapeSink {
public:
    // `toItem` maps the shapes' coordinates to item coordinates; `devicePixelRatio` says how
    // many device pixels an item unit covers (for flattening curves and thinning outlines).
    explicit CanvasMesh(const QTransform& toItem = QTransform(), double devicePixelRatio = 1.0);

    void fill(const QPainterPath& area, const QColor& colour) override;
    void fillSilhouette(std::span<const QPointF> top, double startX, double endX, double base,
                        const QColor& colour) override;
    void strokeLine(std::span<const QPointF> line, const QPen& pen) override;
    void fillLeaf(const LeafOutline& leaf, const QColor& colour) override;
    void fillRibbon(std::span<const QPointF> sideA, std::span<const QPointF> sideB, const QColor& colour) override;
    // A ribbon of the pen's width, its ends out by half the width for square caps; an
    // outline's sides and bevelled corners overlap, which an opaque pen does not show.
    void strokePolygon(std::span<const QPointF> points, const QPen& pen) override;
    void strokeSegment(const QPointF& a, const QPointF& b, const QPen& pen) override;

    // The triangles' corners, each shared by the triangles that meet there.
    const std::vector<MeshVertex>& vertices() const { return vertices_; }
    // Three indices into vertices() per triangle, in paint order.
    const std::vector<std::uint32_t>& indices() const { return indices_; }
    std::size_t triangleCount() const { return indices_.size() / 3; }
    // Places to cut the mesh (between shapes, every kCutSpacing vertices or so), in order.
    const std::vector<MeshCut>& cuts() const { return cuts_; }
    static constexpr std::size_t kCutSpacing = 2048;
    // The triangles as three vertices each, in paint order, appended to `out`.
    void appendTriangles(std::vector<MeshVertex>& out) const;
    // Drops the triangles (their memory is kept) and takes a new transform for what follows.
    void clear() { vertices_.clear(), indices_.clear(), cuts_.clear(), lastLeaf_.reset(); }
    void reset(const QTransform& toItem, double devicePixelRatio);

private:
    QPointF map(const QPointF& p) const
    {
        return scaleOnly_ ? QPointF(p.x() * toItem_.m11() + toItem_.dx(), p.y() * toItem_.m22() + toItem_.dy())
                          : toItem_.map(p);
    }
    // The area between `a` and `b` (item coordinates), a[i] facing b[i], with its edges
    // antialiased: where `a` has one point more, the ribbon ends in a tip there; `startTip`,
    // when given, is a tip before the first pair.
    void ribbon(std::span<const QPointF> a, std::span<const QPointF> b, const MeshVertex& colour,
                const QPointF* startTip = nullptr);
    // The pairs of the first `n` of a and b that bend the outline, into kept_.
    void keepBentPairs(std::span<const QPointF> a, std::span<const QPointF> b, std::size_t n);
    // The triangle of vertices a, b and c, unless it covers nothing.
    void triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c);
    // The points of `line` in item coordinates, at most one to each half device pixel of x.
    void thinned(std::span<const QPointF> line, std::vector<QPointF>& out) const;

    QTransform toItem_;
    bool scaleOnly_ = true;
    double dpr_ = 1.0;
    std::vector<MeshVertex> vertices_;
    std::vector<std::uint32_t> indices_;
    std::vector<MeshCut> cuts_;
    std::vector<QPointF> scratch_, scratch2_, sideB_;
    // The ribbon's outline and its corners' normals, inner and outer corners, mitres and covers.
    std::vector<QPointF> outline_, normals_, inner_, outer_;
    std::vector<float> mitre_;
    std::vector<double> coverage_;
    std::vector<MeshVertex> colours_;
    std::vector<std::uint32_t> innerIndex_, outerIndex_;
    std::vector<std::size_t> kept_;
    // The last leaf's sides in item coordinates (a leaf and its light come one after the other).
    std::optional<LeafOutline> lastLeaf_;
    std::vector<QPointF> leafLeft_, leafRight_;
};

} // namespace sorv
