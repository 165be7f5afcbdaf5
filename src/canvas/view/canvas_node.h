#pragma once

// The canvas mesh in Qt Quick's scene graph: geometry nodes of vertex-coloured triangles,
// blended over what lies below (the colours are premultiplied), either three vertices to a
// triangle or shared vertices with 32-bit indices. The scene graph's renderer draws at most
// 65 536 vertices of one node, so a mesh is cut into nodes of fewer, in order.
// Render thread only, like every scene-graph node.

#include "canvas/painters/canvas_mesh.h"

#include <QSGGeometry>
#include <QSGGeometryNode>
#include <QSGVertexColorMaterial>

#include <span>

class QThreadPool;

namespace sorv {

class CanvasMeshNode final : public QSGGeometryNode {
public:
    static constexpr std::size_t kMaxVertices = 3 * 20000;

    CanvasMeshNode();
    // Takes `count` vertices from `vertices` (whole triangles).
    void setTriangles(const MeshVertex* vertices, std::size_t count);
    // Room for `count` vertices (whole triangles), to be filled before the next render.
    MeshVertex* prepareTriangles(std::size_t count);
    // Room for `vertexCount` vertices and `indexCount` indices into them (three per triangle),
    // to be filled before the next render.
    struct Room {
        MeshVertex* vertices = nullptr;
        std::uint32_t* indices = nullptr;
    };
    Room prepareIndexed(std::size_t vertexCount, std::size_t indexCount);

private:
    QSGGeometry geometry_;
    QSGVertexColorMaterial material_;
};

// Hands `vertices` to the children of `parent` (all CanvasMeshNode), adding or removing
// children so that each holds at most kMaxVertices, in paint order.
void setMeshNodes(QSGNode& parent, std::span<const MeshVertex> vertices);
// The same for the runs one after another (each of whole triangles), without joining them first.
// With a pool, the nodes' vertices are copied on its threads (a large mesh is a hundred
// megabytes); the call returns when all are in place.
void setMeshNodes(QSGNode& parent, std::span<const std::span<const MeshVertex>> runs, QThreadPool* pool = nullptr);
// The same for canvas meshes one after another, their vertices shared by their triangles: each
// node takes whole triangles, in order, and the vertices they use (cut where the meshes say).
void setMeshNodes(QSGNode& parent, std::span<const CanvasMesh* const> meshes, QThreadPool* pool = nullptr);
void setMeshNodes(QSGNode& parent, const CanvasMesh& mesh);

} // namespace sorv
