// The canvas item's layer meshes against one mesh worked out on one thread: the layers cut into
// parts on a pool give the very same triangles in the same order, and a still calm layer keeps
// its triangles exactly while its shapes stay the same.

#include "canvas/painters/canvas_render.h"
#include "canvas/painters/layer_meshes.h"
#include "canvas/painters/synthetic_scene.h"
#include "painter_test_scene.h"

#include <QThreadPool>

#include <gtest/gtest.h>

#include <cstring>

namespace sorv {
namespace {

using namespace painter_test;

std::vector<MeshVertex> joined(const LayerMeshes& meshes)
{
    std::vector<MeshVertex> all;
    for (const CanvasMesh* mesh : meshes.meshes())
        mesh->appendTriangles(all);
    return all;
}

// Every layer of the frame at `now` into one mesh, on this thread.
std::vector<MeshVertex> oneThread(const BrushWaveformState& s, double now)
{
    const RowsFrame rows = prepareRows(s, now, 0.0);
    CanvasMesh mesh(cameraTransform(rows.camera), 1.0);
    for (const DrawItem& item : rows.items)
        layerShapes(mesh, s, item, rows.frame);
    std::vector<MeshVertex> triangles;
    mesh.appendTriangles(triangles);
    return triangles;
}

std::vector<MeshVertex> built(LayerMeshes& meshes, const BrushWaveformState& s, double now, QThreadPool& pool)
{
    const RowsFrame rows = prepareRows(s, now, 0.0);
    meshes.build(s, rows, cameraTransform(rows.camera), 1.0, pool);
    return joined(meshes);
}

bool same(const std::vector<MeshVertex>& a, const std::vector<MeshVertex>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(MeshVertex)) == 0);
}

TEST(LayerMeshes, PartsOnThePoolGiveTheTrianglesOfOneThread)
{
    QThreadPool pool;
    pool.setMaxThreadCount(4);
    for (const WaveformStyle style : {WaveformStyle::watercolor, WaveformStyle::grass, WaveformStyle::calm})
        for (const double zoom : {1.0, 16.0})
            for (const bool live : {false, true}) {
                SceneFrame f(SceneSize::M, style, zoom, live);
                f.state.leafJuice = nullptr; // the engine's bookkeeping would differ on a second pass
                LayerMeshes meshes;
                // Two frames: the second reuses the first one's meshes and moves with the date.
                for (const double now : {f.now, f.now + 1.0 / 24.0}) {
                    const auto expected = oneThread(f.state, now);
                    ASSERT_FALSE(expected.empty());
                    EXPECT_TRUE(same(built(meshes, f.state, now, pool), expected))
                        << styleName(style) << " zoom " << zoom << (live ? " live" : "");
                }
                if (style != WaveformStyle::calm) {
                    EXPECT_GT(meshes.meshes().size(), f.state.layers.size() + (live ? 1 : 0)) << "no layer was cut";
                }
            }
}

TEST(LayerMeshes, StillCalmLayersKeepTheirTrianglesUntilTheirShapesChange)
{
    QThreadPool pool;
    pool.setMaxThreadCount(3);
    SceneFrame f(SceneSize::M, WaveformStyle::calm, 1.0, true);
    f.state.leafJuice = nullptr; // the engine's bookkeeping would differ on a second pass
    const int committed = int(f.state.layers.size());
    LayerMeshes meshes;
    built(meshes, f.state, f.now, pool);
    EXPECT_EQ(meshes.keptLayers(), 0);
    EXPECT_TRUE(meshes.changed());

    // The next frame: every committed layer kept; the live take is cut afresh.
    EXPECT_TRUE(same(built(meshes, f.state, f.now + 0.5, pool), oneThread(f.state, f.now + 0.5)));
    EXPECT_EQ(meshes.keptLayers(), committed);
    EXPECT_TRUE(meshes.changed());

    // Without a take nothing moves: the scene graph needn't hear of it.
    f.state.liveLayer.reset();
    built(meshes, f.state, f.now + 1.0, pool);
    built(meshes, f.state, f.now + 1.5, pool);
    EXPECT_EQ(meshes.keptLayers(), committed);
    EXPECT_FALSE(meshes.changed());

    // A zoom moves every shape, and an edit one layer's: cut again, as one thread would.
    f.state.zoomX = 4.0;
    EXPECT_TRUE(same(built(meshes, f.state, f.now + 2.0, pool), oneThread(f.state, f.now + 2.0)));
    EXPECT_EQ(meshes.keptLayers(), 0);
    EXPECT_TRUE(meshes.changed());
    std::vector<WaveformStroke> halved = f.state.layers.front().strokes.values();
    for (WaveformStroke& st : halved)
        st.amplitude *= 0.5f;
    f.state.layers.front().strokes = std::move(halved);
    EXPECT_TRUE(same(built(meshes, f.state, f.now + 2.5, pool), oneThread(f.state, f.now + 2.5)));
    EXPECT_EQ(meshes.keptLayers(), committed - 1);
    EXPECT_TRUE(meshes.changed());
}

} // namespace
} // namespace sorv
