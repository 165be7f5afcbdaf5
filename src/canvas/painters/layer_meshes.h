#pragma once

// The row styles' layers as triangles, frame after frame: what the canvas mesh item hands to
// the scene graph. Each frame the layers are worked out on the pool's threads, a long watercolor
// or grass layer cut into parts (ShapePart) so that one layer doesn't keep one thread busy while
// the others idle. A committed calm layer doesn't move: its shapes are recorded and compared with
// those of the last frame, and where they are the same (the shapes themselves are the key, so
// nothing that changes the picture is missed) its triangles are kept. Watercolor leaves and
// grass blades sway with every new date, and every point of a curved leaf or a bent blade moves,
// so they are cut afresh; what of a grass layer stays the same (GrassTables) is kept. The meshes
// and their memory are kept from frame to frame.
// A build may be split in two: prepare() on the thread that owns the leaf-pop engine (the live
// watercolor take's leaves note their arrival and light flashes there), then work() on any one
// thread that is not the pool's. Between the two, and until work() returns, the state and rows
// given to prepare must stay as they are. One thread at a time otherwise; the parts run on the
// pool.

#include "canvas/painters/canvas_mesh.h"
#include "canvas/painters/grass_table_cache.h"
#include "canvas/painters/shape_recorder.h"
#include "canvas/painters/strip_paint.h"

#include <QTransform>

#include <deque>
#include <span>
#include <vector>

class QThreadPool;

namespace sorv {

struct RowsFrame;

class LayerMeshes {
public:
    // Works out the triangles of `rows` (for `s`), mapped by `toItem` to item coordinates with
    // `devicePixelRatio` device pixels to an item unit.
    void build(const BrushWaveformState& s, const RowsFrame& rows, const QTransform& toItem, double devicePixelRatio,
               QThreadPool& pool);
    // The same in two halves (see the head of the file); the pool's size sets how long layers are
    // cut up.
    void prepare(const BrushWaveformState& s, const RowsFrame& rows, const QTransform& toItem, double devicePixelRatio,
                 const QThreadPool& pool);
    void work(QThreadPool& pool);

    // The last build's meshes in paint order (valid until the next build).
    std::span<const CanvasMesh* const> meshes() const { return meshes_; }
    std::size_t vertexCount() const;
    std::size_t triangleCount() const;
    // Whether the last build's triangles may differ from those of the build before.
    bool changed() const { return changed_; }
    // Layers of the last build whose triangles were kept from the build before.
    int keptLayers() const { return kept_; }

private:
    // A committed calm layer: the shapes its triangles were cut from, and the new frame's.
    struct Still {
        ShapeRecorder shapes, fresh;
        CanvasMesh mesh;
        double dpr = 0.0;
        bool valid = false, kept = false;
    };
    std::deque<CanvasMesh> parts_; // the moving layers' parts (they stay where they are as more come)
    std::deque<Still> still_; // by draw item
    GrassTableCache grass_;
    bool isStill(std::size_t item) const;

    // The build prepared: what work() reads.
    const BrushWaveformState* s_ = nullptr;
    const RowsFrame* rows_ = nullptr;
    QTransform toItem_;
    double dpr_ = 1.0;
    std::vector<LayerPiece> pieces_;
    std::vector<LayerPiece> rest_; // those work() does
    std::vector<int> partsPerLayer_;
    std::vector<const CanvasMesh*> meshes_;
    std::size_t lastVertices_ = 0;
    std::size_t lastItems_ = 0;
    bool changed_ = true;
    int kept_ = 0;
};

} // namespace sorv
