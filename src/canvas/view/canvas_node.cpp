/*
 * Fills a parent node with child nodes of triangles, none holding more than kMaxVertices vertices.
 * Indexed meshes are cut into pieces, neighbouring pieces are packed into shared nodes and their
 * indices rebased; plain vertex runs are simply dealt out in equal chunks. Both routes first
 * settle the number of children and size each buffer on the calling thread, and only then copy, on
 * the pool or in a plain loop. Nodes are reused from call to call, so the order of children is the
 * paint order.
 */
#include "canvas/view/canvas_node.h"

#include "canvas/painters/strip_paint.h"

#include <algorithm>
#include <cstring>

namespace sorv {

// Buffers are allocated in units of ColoredPoint2D but filled as MeshVertex; with differing sizes
// every vertex after the first would land in the wrong place.
static_assert(sizeof(MeshVertex) == sizeof(QSGGeometry::ColoredPoint2D), "the mesh is laid out as Qt Quick's");

CanvasMeshNode::CanvasMeshNode()
    : geometry_(QSGGeometry::defaultAttributes_ColoredPoint2D(), 0, 0, QSGGeometry::UnsignedIntType)
{
    geometry_.setDrawingMode(QSGGeometry::DrawTriangles);
    geometry_.setVertexDataPattern(QSGGeometry::StreamPattern);
    // Geometry and material are members, so the flags that would make the node own and delete them
    // stay unset.
    setGeometry(&geometry_);
    setMaterial(&material_);
    setFlag(QSGNode::OwnedByParent, true);
}

MeshVertex* CanvasMeshNode::prepareTriangles(std::size_t count)
{
    // With no indices the vertices are drawn in order, three to a triangle.
    return prepareIndexed(count, 0).vertices;
}

CanvasMeshNode::Room CanvasMeshNode::prepareIndexed(std::size_t vertexCount, std::size_t indexCount)
{
    const int v = int(vertexCount), i = int(indexCount);
    // Equal counts keep the buffer together with its old contents, so the caller has to overwrite
    // all of it. The dirty mark is set even then, since the renderer must learn that the contents
    // change.
    if (geometry_.vertexCount() != v || geometry_.indexCount() != i)
        geometry_.allocate(v, i);
    markDirty(QSGNode::DirtyGeometry);
    return {static_cast<MeshVertex*>(geometry_.vertexData()), geometry_.indexDataAsUInt()};
}

namespace {

// Drops children from the end, so those that remain keep their place and their buffers.
// removeChildNode only detaches, hence the delete.
void keepChildren(QSGNode& parent, std::size_t count)
{
    while (std::size_t(parent.childCount()) > count) {
        QSGNode* last = parent.lastChild();
        parent.removeChildNode(last);
        delete last;
    }
    while (std::size_t(parent.childCount()) < count)
        parent.appendChildNode(new CanvasMeshNode);
}

// Triangles [index, indexEnd) of a mesh and the vertices [vertex, vertexEnd) they use.
struct MeshPiece {
    const CanvasMesh* mesh = nullptr;
    std::size_t vertex = 0, vertexEnd = 0, index = 0, indexEnd = 0;
};

// Cuts the triangles [from, to) of `mesh`, whose vertices lie in [vertex, vertexEnd), into pieces
// of at most `most` vertices each: by the vertices the triangles use where the range is too wide.
void cutPieces(const CanvasMesh& mesh, std::size_t vertex, std::size_t vertexEnd, std::size_t from, std::size_t to,
               std::size_t most, std::vector<MeshPiece>& out)
{
    if (from == to)
        return;
    // A range that already fits goes out whole, without reading its indices.
    if (vertexEnd - vertex <= most) {
        out.push_back({&mesh, vertex, vertexEnd, from, to});
        return;
    }
    const std::vector<std::uint32_t>& ix = mesh.indices();
    std::size_t start = from;
    std::uint32_t lo = ix[from], hi = ix[from];
    for (std::size_t t = from; t < to; t += 3) {
        const std::uint32_t tlo = std::min({ix[t], ix[t + 1], ix[t + 2]});
        const std::uint32_t thi = std::max({ix[t], ix[t + 1], ix[t + 2]});
        const std::uint32_t nlo = std::min(lo, tlo), nhi = std::max(hi, thi);
        // Tests the span of vertex numbers, not how many are used. With `most` at 60000 and a
        // piece using 100 to 60050, a triangle on 60098 to 60100 would span 60001, so the piece
        // ends before it and the next starts with lo 60098, hi 60100. A vertex used on both sides
        // of a cut is copied into both pieces. `t > start` keeps a piece from being empty.
        if (t > start && std::size_t(nhi - nlo) + 1 > most) {
            out.push_back({&mesh, lo, std::size_t(hi) + 1, start, t});
            start = t;
            lo = tlo;
            hi = thi;
        } else {
            lo = nlo;
            hi = nhi;
        }
    }
    out.push_back({&mesh, lo, std::size_t(hi) + 1, start, to});
}

} // namespace

void setMeshNodes(QSGNode& parent, const CanvasMesh& mesh)
{
    const CanvasMesh* one = &mesh;
    setMeshNodes(parent, std::span<const CanvasMesh* const>(&one, 1));
}

void setMeshNodes(QSGNode& parent, std::span<const CanvasMesh* const> meshes, QThreadPool* pool)
{
    constexpr std::size_t most = CanvasMeshNode::kMaxVertices;
    // The meshes in pieces that fit a node, cut where a mesh may be cut.
    std::vector<MeshPiece> pieces;
    for (const CanvasMesh* mesh : meshes) {
        std::size_t vertex = 0, index = 0;
        const auto upTo = [&](std::size_t vertexEnd, std::size_t indexEnd) {
            cutPieces(*mesh, vertex, vertexEnd, index, indexEnd, most, pieces);
            vertex = vertexEnd;
            index = indexEnd;
        };
        for (const MeshCut& cut : mesh->cuts())
            upTo(cut.vertex, cut.index);
        // Takes what follows the last cut, or the whole mesh when it has no cuts.
        upTo(mesh->vertices().size(), mesh->indices().size());
    }
    // Pieces one after another share a node while its vertices fit.
    struct Fill {
        std::size_t first = 0, end = 0, vertices = 0, indices = 0;
        CanvasMeshNode::Room room;
    };
    std::vector<Fill> fills;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        const MeshPiece& p = pieces[k];
        const std::size_t v = p.vertexEnd - p.vertex;
        // Pieces of 30000, 25000 and 10000 vertices make two nodes: the first two share one
        // (55000), and the third would bring it to 65000, so it opens another.
        if (fills.empty() || fills.back().vertices + v > most)
            fills.push_back({k, k, 0, 0, {}});
        Fill& f = fills.back();
        f.end = k + 1;
        f.vertices += v;
        f.indices += p.indexEnd - p.index;
    }
    keepChildren(parent, fills.size());
    QSGNode* child = parent.firstChild();
    // Every buffer is sized before the first copy, so the copying tasks touch no scene-graph node
    // and each writes only to its own room.
    for (Fill& f : fills) {
        f.room = static_cast<CanvasMeshNode*>(child)->prepareIndexed(f.vertices, f.indices);
        child = child->nextSibling();
    }
    const auto copy = [&](int k) {
        const Fill& f = fills[std::size_t(k)];
        MeshVertex* vertices = f.room.vertices;
        std::uint32_t* indices = f.room.indices;
        std::uint32_t at = 0;
        for (std::size_t i = f.first; i < f.end; ++i) {
            const MeshPiece& p = pieces[i];
            const std::size_t v = p.vertexEnd - p.vertex;
            std::memcpy(vertices + at, p.mesh->vertices().data() + p.vertex, v * sizeof(MeshVertex));
            // Moves indices from the mesh's numbering to the node's. The subtraction may wrap
            // below zero, which unsigned addition undoes: a piece from vertex 500 placed at 200
            // has a shift of -300 modulo 2^32, and index 510 becomes 210.
            const std::uint32_t shift = at - std::uint32_t(p.vertex);
            const std::uint32_t* from = p.mesh->indices().data();
            for (std::size_t j = p.index; j < p.indexEnd; ++j)
                *indices++ = from[j] + shift;
            at += std::uint32_t(v);
        }
    };
    if (pool && fills.size() > 1) {
        runOnPool(*pool, int(fills.size()), copy);
    } else {
        for (std::size_t k = 0; k < fills.size(); ++k)
            copy(int(k));
    }
}

void CanvasMeshNode::setTriangles(const MeshVertex* vertices, std::size_t count)
{
    MeshVertex* to = prepareTriangles(count);
    // An empty buffer may be null, which memcpy must not be given even for zero bytes.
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
    // Rounds up: 130000 vertices need three nodes, of 60000, 60000 and 10000, and none need no
    // node. As kMaxVertices is a multiple of three, runs of whole triangles are never split inside
    // one.
    const std::size_t chunks = (total + CanvasMeshNode::kMaxVertices - 1) / CanvasMeshNode::kMaxVertices;
    keepChildren(parent, chunks);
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
        c.to = static_cast<CanvasMeshNode*>(child)->prepareTriangles(c.count);
        copies.push_back(c);
        start += c.count;
    }
    // Steps (r, in) over `count` vertices of the runs.
    const auto advance = [&](std::size_t& r, std::size_t& in, std::size_t count) {
        while (count > 0) {
            const std::size_t take = std::min(count, runs[r].size() - in);
            count -= take;
            in += take;
            // Steps past a finished run at once, and past an empty one too. After the last vertex
            // r equals runs.size(), but count is then zero and runs[r] is not read.
            if (in == runs[r].size()) {
                ++r;
                in = 0;
            }
        }
    };
    std::size_t run = 0, inRun = 0;
    // Start positions are found one after another here, so that the copies can run in any order.
    // With two runs of 45000, the second node starts 15000 into the second run.
    for (Copy& c : copies) {
        c.run = run;
        c.inRun = inRun;
        advance(run, inRun, c.count);
    }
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
        runOnPool(*pool, int(copies.size()), copy);
    } else {
        for (std::size_t k = 0; k < copies.size(); ++k)
            copy(int(k));
    }
}

} // namespace sorv
