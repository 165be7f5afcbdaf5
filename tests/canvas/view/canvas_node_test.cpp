// The mesh's nodes: runs of triangles handed to the scene graph land in nodes of at most
// kMaxVertices each, in order and whole, whether copied on a pool or on the calling thread.

#include "canvas/canvas_node.h"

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

} // namespace
} // namespace sorv
