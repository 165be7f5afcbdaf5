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

void CanvasMeshNode::setTriangles(const MeshVertex* vertices, std::size_t count)
{
    const int n = int(count);
    if (geometry_.vertexCount() != n)
        geometry_.allocate(n);
    if (n > 0)
        std::memcpy(geometry_.vertexData(), vertices, count * sizeof(MeshVertex));
    markDirty(QSGNode::DirtyGeometry);
}

void setMeshNodes(QSGNode& parent, const std::vector<MeshVertex>& vertices)
{
    const std::size_t chunks = (vertices.size() + CanvasMeshNode::kMaxVertices - 1) / CanvasMeshNode::kMaxVertices;
    while (std::size_t(parent.childCount()) > chunks) {
        QSGNode* last = parent.lastChild();
        parent.removeChildNode(last);
        delete last;
    }
    while (std::size_t(parent.childCount()) < chunks)
        parent.appendChildNode(new CanvasMeshNode);
    std::size_t first = 0;
    for (QSGNode* child = parent.firstChild(); child; child = child->nextSibling()) {
        const std::size_t count = std::min(CanvasMeshNode::kMaxVertices, vertices.size() - first);
        static_cast<CanvasMeshNode*>(child)->setTriangles(vertices.data() + first, count);
        first += count;
    }
}

} // namespace sorv
