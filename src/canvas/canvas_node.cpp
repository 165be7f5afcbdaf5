/*
 * Puts coloured triangles into scene graph nodes, splitting a long vertex list over several of
 * them. setMeshNodes() first matches the number of children to the list, then sizes each node's
 * buffer, and last copies the vertices in. Only the copying may go to pool threads; the nodes
 * themselves are changed on the calling thread.
 */
#include "canvas/canvas_node.h"

#include "canvas/strip_paint.h"

#include <algorithm>
#include <cstring>

namespace sorv {

// Vertices are copied as raw bytes into Qt's buffer, so a differing size would shift each one
// after the first.
static_assert(sizeof(MeshVertex) == sizeof(QSGGeometry::ColoredPoint2D), "the mesh is laid out as Qt Quick's");

CanvasMeshNode::CanvasMeshNode() : geometry_(QSGGeometry::defaultAttributes_ColoredPoint2D(), 0)
{
    geometry_.setDrawingMode(QSGGeometry::DrawTriangles);
    geometry_.setVertexDataPattern(QSGGeometry::StreamPattern);
    // Geometry and material are members, so the node isn't given the flags that would make it
    // delete them.
    setGeometry(&geometry_);
    setMaterial(&material_);
    setFlag(QSGNode::OwnedByParent, true);
}

MeshVertex* CanvasMeshNode::prepareTriangles(std::size_t count)
{
    const int n = int(count);
    // An equal count keeps the buffer and its old contents, so the caller must write all `count`
    // vertices. Another count reallocates, which invalidates pointers from earlier calls.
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

void setMeshNodes(QSGNode& parent, std::span<const std::span<const MeshVertex>> runs, QThreadPool* pool)
{
    std::size_t total = 0;
    for (const auto& run : runs)
        total += run.size();
    // Rounded up: with a limit of 6, 13 vertices would need 3 nodes. An empty list needs none, so
    // all children go. The limit has to be a multiple of three, or a triangle would be split
    // between nodes.
    const std::size_t chunks = (total + CanvasMeshNode::kMaxVertices - 1) / CanvasMeshNode::kMaxVertices;
    while (std::size_t(parent.childCount()) > chunks) {
        QSGNode* last = parent.lastChild();
        parent.removeChildNode(last);
        // Removing a child only detaches it, so it has to be deleted here.
        delete last;
    }
    while (std::size_t(parent.childCount()) < chunks)
        parent.appendChildNode(new CanvasMeshNode);
    // Each node takes the next kMaxVertices (or what is left), across runs: where it starts in
    // them, and its room (sized here: nodes are the render thread's).
    struct Copy {
        MeshVertex* to = nullptr;
        std::size_t count = 0, run = 0, inRun = 0;
    };
    std::vector<Copy> copies;
    copies.reserve(chunks);
    std::size_t start = 0;
    for (QSGNode* child = parent.firstChild(); child; child = child->nextSibling()) {
        Copy c;
        c.count = std::min(CanvasMeshNode::kMaxVertices, total - start);
        // The cast relies on `parent` holding nothing but CanvasMeshNode children.
        c.to = static_cast<CanvasMeshNode*>(child)->prepareTriangles(c.count);
        copies.push_back(c);
        start += c.count;
    }
    // Steps (r, in) over `count` vertices of the runs.
    const auto advance = [&](std::size_t& r, std::size_t& in, std::size_t count) {
        // With runs of 5 and 4 and a first chunk of 6, the second chunk starts at run 1, vertex 1.
        // An empty run takes nothing and is stepped over.
        while (count > 0) {
            const std::size_t take = std::min(count, runs[r].size() - in);
            count -= take;
            in += take;
            if (in == runs[r].size()) {
                ++r;
                in = 0;
            }
        }
    };
    std::size_t run = 0, inRun = 0;
    for (Copy& c : copies) {
        c.run = run;
        c.inRun = inRun;
        advance(run, inRun, c.count);
    }
    // Each call writes only its own node's buffer and just reads the runs, so the calls need no
    // lock and may finish in any order.
    const auto copy = [&](int k) {
        const Copy& c = copies[std::size_t(k)];
        MeshVertex* to = c.to;
        std::size_t r = c.run, in = c.inRun;
        for (std::size_t left = c.count; left > 0;) {
            const std::size_t take = std::min(left, runs[r].size() - in);
            if (take > 0)
                std::memcpy(to, runs[r].data() + in, take * sizeof(MeshVertex));
            to += take;
            left -= take;
            in += take;
            if (in == runs[r].size()) {
                ++r;
                in = 0;
            }
        }
    };
    if (pool && copies.size() > 1) {
        // `copy` refers to locals of this function, so the call must not return before all copies
        // are done.
        runOnPool(*pool, int(copies.size()), copy);
    } else {
        for (std::size_t k = 0; k < copies.size(); ++k)
            copy(int(k));
    }
}

} // namespace sorv
