#pragma once

// Rectangles as the painter's antialiasing fills them, drawn with the scene graph's plain
// (aliased) rectangle nodes: each rectangle is cut at whole device pixels into at most nine
// pieces, and a piece on a border pixel carries the share of that pixel the rectangle covers.
// appendCoveredRect may run on any thread; setRectangleNodes on the render thread (the GUI thread
// waiting), like every scene-graph node.

#include "look/rgba.h"

#include <QRectF>

#include <vector>

class QQuickWindow;
class QSGTransformNode;

namespace sorv {

struct CoveredRect {
    QRectF rect;
    Rgba colour; // the opacity includes the share covered
    friend bool operator==(const CoveredRect&, const CoveredRect&) = default;
};

// Appends the pieces of `rect` in `colour` to `out`; `scale` is device pixels per unit and
// originX moves the pixel grid (an item's position in the canvas, negated).
void appendCoveredRect(const QRectF& rect, const Rgba& colour, double scale, double originX,
                       std::vector<CoveredRect>& out);

// Makes the children of `parent` (all rectangle nodes) the rectangles of `rects`, in order. The
// parent is a transform node: the software scene graph places a node added under a plain QSGNode
// already in the scene as if its item stood at the window's origin.
void setRectangleNodes(QQuickWindow& window, QSGTransformNode& parent, const std::vector<CoveredRect>& rects);

} // namespace sorv
