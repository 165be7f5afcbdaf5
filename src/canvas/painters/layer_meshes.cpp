/*
 * Turns a frame's layers into triangle meshes in two steps that share the stored state, rows and
 * piece lists. prepare() gives each piece its sink: a mesh for a part of a moving layer, a
 * recorder for a still one. work() then draws the pieces left over, cuts a still layer again only
 * when its recorded shapes or pixel ratio differ, and gathers the meshes in paint order to tell
 * whether anything may have changed.
 */
#include "canvas/painters/layer_meshes.h"

#include "canvas/painters/canvas_render.h"

#include <QThreadPool>

#include <algorithm>
#include <cmath>

namespace sorv {

std::size_t LayerMeshes::vertexCount() const
{
    std::size_t n = 0;
    for (const CanvasMesh* mesh : meshes_)
        n += mesh->vertices().size();
    return n;
}

std::size_t LayerMeshes::triangleCount() const
{
    std::size_t n = 0;
    for (const CanvasMesh* mesh : meshes_)
        n += mesh->triangleCount();
    return n;
}

void LayerMeshes::build(const BrushWaveformState& s, const RowsFrame& rows, const QTransform& toItem,
                        double devicePixelRatio, QThreadPool& pool)
{
    prepare(s, rows, toItem, devicePixelRatio, pool);
    work(pool);
}

void LayerMeshes::prepare(const BrushWaveformState& s, const RowsFrame& rows, const QTransform& toItem,
                          double devicePixelRatio, const QThreadPool& pool)
{
    s_ = &s;
    rows_ = &rows;
    toItem_ = toItem;
    const std::size_t items = rows.items.size();
    // Zero, negative and NaN ratios all fail this test and become 1.
    const double dpr = devicePixelRatio > 0.0 ? devicePixelRatio : 1.0;
    dpr_ = dpr;
    while (still_.size() < items)
        still_.emplace_back();

    layerPartCounts(s, rows, pool.maxThreadCount(), partsPerLayer_);
    pieces_.clear();
    rest_.clear();
    std::size_t used = 0;
    for (std::size_t i = 0; i < items; ++i) {
        if (isStill(i)) {
            still_[i].fresh.reset(toItem);
            pieces_.push_back({i, {}, &still_[i].fresh});
            continue;
        }
        const int count = partsPerLayer_[i];
        // `used` runs on across layers: if the first moving layer takes 2 parts, the next one's
        // start at parts_[2].
        for (int p = 0; p < count; ++p, ++used) {
            if (parts_.size() <= used)
                parts_.emplace_back();
            parts_[used].reset(toItem, dpr);
            pieces_.push_back({i, {p, count}, &parts_[used]});
        }
    }
    // The live watercolor take's leaves note their arrival and light flashes in the leaf-pop
    // engine: worked out here, on the engine's thread; the rest in work().
    for (const LayerPiece& piece : pieces_) {
        // A still layer is never live, so it goes to rest_ and work() gets to compare its shapes.
        if (rows.items[piece.item].live && rows.frame.leafJuice)
            layerShapes(*piece.sink, s, rows.items[piece.item], rows.frame, piece.part, piece.grass);
        else
            rest_.push_back(piece);
    }
}

// Reads s_ and rows_, so prepare() sets both before its first call.
bool LayerMeshes::isStill(std::size_t item) const
{
    return s_->style == WaveformStyle::calm && !rows_->items[item].live;
}

void LayerMeshes::work(QThreadPool& pool)
{
    const BrushWaveformState& s = *s_;
    const RowsFrame& rows = *rows_;
    const std::size_t items = rows.items.size();
    const double dpr = dpr_;
    grass_.prepare(s, rows.items, rows.frame);
    // The tables are brought up to date only just above, so the pieces get their pointers here
    // rather than in prepare().
    for (LayerPiece& piece : rest_)
        piece.grass = grass_.of(piece.item);

    // A still layer whose shapes are those it was cut from keeps its triangles.
    layerShapesOnPool(rest_, s, rows, pool, [&](std::size_t k) {
        const std::size_t i = rest_[k].item;
        if (!isStill(i))
            return;
        Still& st = still_[i];
        st.kept = st.valid && st.dpr == dpr && st.fresh == st.shapes;
        if (st.kept)
            return;
        // The new shapes become the ones the mesh is cut from; the old ones' recorder is reset by
        // the next prepare().
        std::swap(st.shapes, st.fresh);
        st.mesh.reset(toItem_, dpr);
        st.shapes.replay(st.mesh);
        st.dpr = dpr;
        st.valid = true;
    });

    meshes_.clear();
    kept_ = 0;
    bool same = items == lastItems_;
    std::size_t used2 = 0;
    for (const LayerPiece& piece : pieces_) {
        if (isStill(piece.item)) {
            const Still& st = still_[piece.item];
            meshes_.push_back(&st.mesh);
            kept_ += st.kept ? 1 : 0;
            same = same && st.kept;
        } else {
            // pieces_ keeps the order in which prepare() handed out parts_, so counting up finds
            // each piece's own mesh.
            const CanvasMesh& mesh = parts_[used2++];
            meshes_.push_back(&mesh);
            same = same && mesh.indices().empty();
        }
    }
    const std::size_t vertices = vertexCount();
    // The vertex total catches a moving layer that had triangles last time and is empty now.
    changed_ = !same || vertices != lastVertices_;
    lastVertices_ = vertices;
    lastItems_ = items;
}

} // namespace sorv
