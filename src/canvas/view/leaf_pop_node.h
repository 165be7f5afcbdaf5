#pragma once

// The leaf pops as scene-graph geometry: each frame's flashes and sparks become triangles whose
// colours add to the canvas below (the painter's CompositionMode_Plus, done by the GPU's
// blending). A flash's radial gradient is carried by its vertices: a fan of one colour out to
// 0.3 of its radius, then a ring whose outer vertices (corners and edge midpoints of the
// octagon) hold the gradient's colour at their distance. A streak's linear gradient is exact
// at its vertices.
// Render thread only, like every scene-graph node; the leaf-pop engine is touched while the GUI
// thread waits (the scene graph's sync).

#include "canvas/view/additive_colour_material.h"

#include <QSGGeometryNode>

#include <vector>

namespace sorv {

class LeafJuice;
struct CanvasCamera;

// Appends the triangles of what `juice` shows at `now` through `camera` to `out`, retiring
// the pops that have ended (as LeafJuice::draw does).
void leafPopTriangles(LeafJuice& juice, const CanvasCamera& camera, double now, std::vector<AdditiveColourVertex>& out);

class LeafPopNode final : public QSGGeometryNode {
public:
    LeafPopNode();
    void setPops(LeafJuice& juice, const CanvasCamera& camera, double now);

private:
    QSGGeometry geometry_;
    AdditiveColourMaterial material_;
    std::vector<AdditiveColourVertex> vertices_; // kept between frames
};

} // namespace sorv
