// The mesh's nodes: runs of triangles, and meshes of shared vertices, handed to the scene graph
// land in nodes of at most kMaxVertices each, in order and whole, whether copied on a pool or on
// the calling thread.

#include "canvas/view/canvas_node.h"

#include <QColor>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <cstring>

namespace sorv {
namespace {

std::vector<MeshVertex> nodesVertices(QSGNode& parent)
{
    std::vector<MeshVertex> out;
    for (QSGNode* child = parent.firstChild(); child; child = child->nextSibling()) {
        const QSGGeometry* g = static_cast<CanvasMeshNode*>(child)->geometry();
        EXPECT_LE(std::size_t(g->vertexCount()), CanvasMeshNode::kMaxVertices);
        const auto* v = static_cast<const MeshVertex*>(g->vertexData());
        out.insert(out.end(), v, v + g->vertexCount());
    }
    return out;
}

TEST(CanvasMeshNodes, RunsLandInOrderAcrossNodes)
{
    QThreadPool pool;
    pool.setMaxThreadCount(3);
    // Runs around and across the nodes' bounds, some empty; then fewer vertices into the same
    // parent (nodes go), none, and a few again.
    const std::size_t k = CanvasMeshNode::kMaxVertices;
    for (QThreadPool* p : {&pool, static_cast<QThreadPool*>(nullptr)}) {
        QSGNode parent;
        for (const std::vector<std::size_t>& sizes :
             std::vector<std::vector<std::size_t>>{{3, 0, k - 3, k, 0, 2 * k + 9, 6}, {k}, {0, 0}, {300, 0, 9}}) {
            std::vector<std::vector<MeshVertex>> runs;
            std::vector<MeshVertex> joined;
            for (const std::size_t n : sizes) {
                runs.emplace_back(n);
                for (MeshVertex& v : runs.back()) {
                    v.x = float(joined.size());
                    v.a = std::uint8_t(runs.size());
                    joined.push_back(v);
                }
            }
            std::vector<std::span<const MeshVertex>> spans(runs.begin(), runs.end());
            setMeshNodes(parent, spans, p);
            const std::vector<MeshVertex> got = nodesVertices(parent);
            ASSERT_EQ(got.size(), joined.size());
            EXPECT_EQ(std::memcmp(got.data(), joined.data(), got.size() * sizeof(MeshVertex)), 0);
            EXPECT_EQ(std::size_t(parent.childCount()), (joined.size() + k - 1) / k);
        }
    }
}

// The nodes' triangles as three vertices each, every index checked against its node.
std::vector<MeshVertex> nodesTriangles(QSGNode& parent)
{
    std::vector<MeshVertex> out;
    for (QSGNode* child = parent.firstChild(); child; child = child->nextSibling()) {
        const QSGGeometry* g = static_cast<CanvasMeshNode*>(child)->geometry();
        EXPECT_LE(std::size_t(g->vertexCount()), CanvasMeshNode::kMaxVertices);
        EXPECT_EQ(g->indexType(), QSGGeometry::UnsignedIntType);
        EXPECT_EQ(g->indexCount() % 3, 0);
        const auto* v = static_cast<const MeshVertex*>(g->vertexData());
        const std::uint32_t* ix = g->indexDataAsUInt();
        for (int i = 0; i < g->indexCount(); ++i) {
            if (ix[i] >= std::uint32_t(g->vertexCount())) {
                ADD_FAILURE() << "index " << ix[i] << " past the node's " << g->vertexCount() << " vertices";
                return out;
            }
            out.push_back(v[ix[i]]);
        }
    }
    return out;
}

// `count` zigzag ribbons of `pairs` pairs each (every pair bends the outline, so all stay).
CanvasMesh zigzags(int count, int pairs)
{
    CanvasMesh mesh;
    std::vector<QPointF> a, b;
    for (int r = 0; r < count; ++r) {
        a.clear();
        b.clear();
        for (int i = 0; i < pairs; ++i) {
            const double x = 10.0 + (r % 50) * 12.0 + (i % 2) * 3.0, y = 10.0 + i * 0.05 + (r / 50) * 2.0;
            a.emplace_back(x, y);
            b.emplace_back(x + 6.0, y);
        }
        mesh.fillRibbon(a, b, QColor(40 + r % 200, 90, 200, 120 + r % 100));
    }
    return mesh;
}

TEST(CanvasMeshNodes, SharedVertexMeshesLandWholeAcrossNodes)
{
    QThreadPool pool;
    pool.setMaxThreadCount(3);
    // Many small shapes across several nodes, an empty mesh, a single shape too large for one
    // node, a few shapes; then one small mesh into the same parent (nodes go), and none.
    const CanvasMesh many = zigzags(6000, 6), none, huge = zigzags(1, 20000), few = zigzags(3, 4);
    ASSERT_GT(many.vertices().size(), 2 * CanvasMeshNode::kMaxVertices);
    ASSERT_GT(huge.vertices().size(), CanvasMeshNode::kMaxVertices);
    for (QThreadPool* p : {&pool, static_cast<QThreadPool*>(nullptr)}) {
        QSGNode parent;
        for (const std::vector<const CanvasMesh*>& meshes :
             std::vector<std::vector<const CanvasMesh*>>{{&few, &many, &none, &huge, &few}, {&few}, {&none}, {}}) {
            std::vector<MeshVertex> expected;
            for (const CanvasMesh* mesh : meshes)
                mesh->appendTriangles(expected);
            setMeshNodes(parent, meshes, p);
            const std::vector<MeshVertex> got = nodesTriangles(parent);
            ASSERT_EQ(got.size(), expected.size());
            EXPECT_EQ(std::memcmp(got.data(), expected.data(), got.size() * sizeof(MeshVertex)), 0);
        }
        EXPECT_EQ(parent.childCount(), 0);
    }
}

} // namespace
} // namespace sorv
