#include "canvas/canvas_node.h"

#include <algorithm>
#include <cstring>

namespace sorv {

static_assert(sizeof(MeshVertex) == sizeof(QSGGeometry::ColoredPoint2D), "the mesh is laid out as Qt Quick's");

CanvasMeshNode::CanvasMeshNode() : geometry_(QSGGeometry::defaultAttributes_ColoredPoint2D(), 0)
{
    geometry_.setDrawingMode(QSGGeometry::DrawTriangles);
    geometry_.setVertexDataPattern(QSGGeometry::StreamPattern);
    setGeometry(&geometry_);
    setMaterial(&material_);
    setFlag(QSGNode::OwnedByParent, true);
}

MeshVertex* CanvasMeshNode::prepareTriangles(std::size_t count)
{
    const int n = int(count);
    if (geometry_.vertexCount() != n)
        geometry_.allocate(n);
    markDirty(QSGNode::DirtyGeometry);
    return static_cast<MeshVertex*>(geometry_.vertexData());
}

void CanvasMeshNode::setTriangles(const MeshVertex* vertices, std::size_t count)
{
    MeshVertex* to = prepareTriangles(count);
    if (count > 0)
        std::memcpy(to, vertices, count * sizeof(MeshVertex));
}

void setMeshNodes(QSGNode& parent, std::span<const MeshVertex> vertices)
{
    const std::span<const MeshVertex> whole(vertices);
    setMeshNodes(parent, std::span<const std::span<const MeshVertex>>(&whole, 1));
}

void setMeshNodes(QSGNode& parent, std::span<const std::span<const MeshVertex>> runs)
{
    std::size_t total = 0;
    for (const auto& run : runs)
        total += run.size();
    const std::size_t chunks = (total + CanvasMeshNode::kMaxVertices - 1) / CanvasMeshNode::kMaxVertices;
    while (std::size_t(parent.childCount()) > chunks) {
        QSGNode* last = parent.lastChild();
        parent.removeChildNode(last);
        delete last;
    }
    while (std::size_t(parent.childCount()) < chunks)
        parent.appendChildNode(new CanvasMeshNode);
    // Each node takes the next kMaxVertices (or what is left), across runs.
    std::size_t run = 0, inRun = 0, left = total;
    for (QSGNode* child = parent.firstChild(); child; child = child->nextSibling()) {
        std::size_t count = std::min(CanvasMeshNode::kMaxVertices, left);
        left -= count;
        MeshVertex* to = static_cast<CanvasMeshNode*>(child)->prepareTriangles(count);
        while (count > 0) {
            const std::size_t take = std::min(count, runs[run].size() - inRun);
            if (take > 0)
                std::memcpy(to, runs[run].data() + inRun, take * sizeof(MeshVertex));
            to += take;
            count -= take;
            inRun += take;
            if (inRun == runs[run].size()) {
                ++run;
                inRun = 0;
            }
        }
    }
}

} // namespace sorv
