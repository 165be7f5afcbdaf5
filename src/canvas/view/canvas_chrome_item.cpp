/*
 * Turns the view's current state into a flat list of coloured rectangles for the loop region, its
 * handles and the plain cursor, and hands them to the scene graph. The GUI thread rebuilds the
 * list in sync() and requests an update only when it differs from the last one. The render thread
 * then reads that list in updatePaintNode() while the GUI thread waits, so it needs no lock.
 */
#include "canvas/view/canvas_chrome_item.h"

#include "canvas/painters/canvas_render.h"
#include "canvas/view/brush_waveform_view.h"

#include <QSGTransformNode>

#include <algorithm>
#include <cmath>

namespace sorv {

CanvasChromeItem::CanvasChromeItem(BrushWaveformView* view) : QQuickItem(view), view_(view)
{
    // Without this flag the scene graph would not call updatePaintNode().
    setFlag(ItemHasContents, true);
}

namespace {

// What paintLoopMarkers and paintPlainCursor paint, as rectangles.
void chromeRects(const BrushWaveformState& s, std::vector<CoveredRect>& out)
{
    const double H = s.height, w = s.timelineWidth(), k = s.displayScale;
    if (s.loopStartFrac && s.loopEndFrac && *s.loopEndFrac > *s.loopStartFrac) {
        const double a = *s.loopStartFrac, e = *s.loopEndFrac;
        // With w 400, zoomX 2, zoomCenter 0.5, edgePad 10 and a loop from 0.25 to 0.5, rw is 200
        // and cx is 110, so the region spans 10 to 210.
        const double rw = (e - a) * s.zoomX * w;
        const double cx = s.edgePad + w * (s.zoomX * ((a + e) / 2.0 - s.zoomCenter) + 0.5);
        appendCoveredRect(QRectF(cx - rw / 2, 0, rw, H), s.baseColor.withOpacity(0.1), k, 0.0, out);
    }
    const double gy = H * loopHandleYFrac(s.style);
    for (const std::optional<double>& f : {s.loopStartFrac, s.loopEndFrac}) {
        if (!f)
            continue;
        const double x = s.xForFrac(*f);
        appendCoveredRect(QRectF(x - 0.75, 0, 1.5, H), s.baseColor.withOpacity(0.75), k, 0.0, out);
        // The grip, filled, then its one-point outline centred on its edge.
        const QRectF grip(x - 9, gy - 9, 18, 18);
        appendCoveredRect(grip, s.baseColor, k, 0.0, out);
        // The side strips span only the inner height, because the pen is translucent and
        // overlapping corners would look brighter.
        const QRectF outer = grip.adjusted(-0.5, -0.5, 0.5, 0.5), inner = grip.adjusted(0.5, 0.5, -0.5, -0.5);
        const Rgba pen = Rgba::white(1.0, 0.6);
        appendCoveredRect(QRectF(outer.left(), outer.top(), outer.width(), 1.0), pen, k, 0.0, out);
        appendCoveredRect(QRectF(outer.left(), inner.bottom(), outer.width(), 1.0), pen, k, 0.0, out);
        appendCoveredRect(QRectF(outer.left(), inner.top(), 1.0, inner.height()), pen, k, 0.0, out);
        appendCoveredRect(QRectF(inner.right(), inner.top(), 1.0, inner.height()), pen, k, 0.0, out);
    }
    if (s.cursorFeel)
        return;
    const std::optional<double> c = s.cursorFrac();
    if (!c)
        return;
    const Rgba colour = s.nextLayerColor();
    // std::clamp would let a NaN through, so a level that isn't finite counts as 0.
    const double level = std::isfinite(s.paintCursorLevel) ? std::clamp(s.paintCursorLevel, 0.0, 1.0) : 0.0;
    const double x = s.xForFrac(*c);
    appendCoveredRect(QRectF(x - 0.75, 0, 1.5, H), colour.withOpacity(0.55), k, 0.0, out);
    // The height runs from 9 to 27; a level of 0.25 gives 18.
    const double bh = 9.0 + 18.0 * std::sqrt(level);
    appendCoveredRect(QRectF(x - 5.5, H / 2 - bh / 2, 11, bh), colour, k, 0.0, out);
}

} // namespace

void CanvasChromeItem::sync()
{
    next_.clear();
    chromeRects(view_->state(), next_);
    if (next_ == rects_)
        return;
    // Swapping keeps both vectors' memory for the next sync.
    std::swap(next_, rects_);
    ++pictureChanges_;
    update();
}

QSGNode* CanvasChromeItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    auto* node = old ? static_cast<QSGTransformNode*>(old) : new QSGTransformNode;
    if (window())
        setRectangleNodes(*window(), *node, rects_);
    return node;
}

} // namespace sorv
