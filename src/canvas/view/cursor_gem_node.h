#pragma once

// The gem cursor in the scene graph: its line as rectangles (its edge pixels as rectangles of
// their own, in the share of them the line covers, as the painter's antialiasing covers them), its halo as a textured quad (the halo painted once per
// tint and texture size, scaled to the halo's radius and faded through an opacity node), and the
// stone itself painted into a small image of the halo's bounds each frame. While the gem is still
// dithering in, the halo is painted with the stone (the reveal clips both).
// Render thread only, like every scene-graph node (the GUI thread waits while it is set).
// It and its line are transform nodes (that move nothing): the software scene graph places a node
// added or faded under a plain QSGNode as if its item stood at the window's origin.

#include "canvas/painters/cursor_feel.h"

#include <QSGTransformNode>

#include <memory>

class QQuickWindow;
class QSGImageNode;
class QSGOpacityNode;
class QSGTexture;

namespace sorv {

class GemCursorNode final : public QSGTransformNode {
public:
    GemCursorNode();
    ~GemCursorNode() override;

    // Shows `frame` for a canvas of `height` at display `scale`; canvas x maps to x + originX.
    void setFrame(QQuickWindow& window, const GemCursorFrame& frame, const Rgba& tint, double height, double scale,
                  double originX);

private:
    void setLine(QQuickWindow& window, const GemCursorFrame& frame, const Rgba& tint, double height, double scale,
                 double originX);
    void setHalo(QQuickWindow& window, const GemCursorFrame& frame, const Rgba& tint, double scale, double originX,
                 bool shown);
    void setStone(QQuickWindow& window, const GemCursorFrame& frame, const Rgba& tint, double scale, double originX);

    QSGTransformNode* line_; // rectangle nodes
    QSGOpacityNode* haloFade_;
    QSGImageNode* halo_ = nullptr;
    QSGImageNode* stone_ = nullptr;
    std::unique_ptr<QSGTexture> haloTexture_;
    std::unique_ptr<QSGTexture> stoneTexture_;
    Rgba haloTint_;
    int haloSide_ = 0;
};

} // namespace sorv
