#pragma once

// Calm silhouettes don't move with time: while a take records over a calm sketch, or the
// canvas stands still, the committed layers are the same frame after frame. The cache keeps the
// picture of each run of committed layers (those below the live take, those above it) on a
// transparent image, and paints it again only when the run's shapes differ from those it holds
// (a new take, an edit, a zoom, a pan, a resize). The shapes themselves are the key, so nothing
// that changes the picture can be missed; shapes that differ only by less than the fill can
// tell (the device outlines it works out, on its grid, are the same) keep the picture, as they
// do for many frames while the camera eases to rest by ever smaller fractions of a pixel.
// Used by one thread at a time.

#include "canvas/painters/coverage_sink.h"
#include "canvas/painters/shape_recorder.h"

#include <QImage>

#include <array>

class QThreadPool;

namespace sorv {

class CalmLayerCache {
public:
    static constexpr int kRuns = 2; // below and above the live take

    // The picture of `shapes` (device coordinates through their recorder's transform) on a
    // transparent image of `size` device pixels at `dpr`, kept at `run`.
    const QImage& picture(int run, const ShapeRecorder& shapes, QSize size, qreal dpr, QThreadPool& pool);
    // How many pictures were painted since construction.
    int paints() const { return paints_; }

private:
    struct Entry {
        ShapeRecorder shapes;
        // The device outlines the picture was filled from (incomplete: painted from `shapes`).
        CoverageOutlines outlines;
        QImage image;
        bool valid = false;
    };
    std::array<Entry, kRuns> entries_;
    CoverageOutlines candidate_; // a frame's outlines, kept for their memory
    int paints_ = 0;
};

} // namespace sorv
