#include "canvas/view/cursor_overlay_item.h"

#include "canvas/painters/cursor_feel.h"
#include "canvas/view/brush_waveform_view.h"
#include "canvas/view/cursor_gem_node.h"

#include <algorithm>
#include <cmath>

namespace sorv {

CursorOverlayItem::CursorOverlayItem(BrushWaveformView* view) : QQuickItem(view), view_(view)
{
    setFlag(ItemHasContents, true);
    setVisible(false);
}

bool CursorOverlayItem::running() const
{
    const BrushWaveformState& s = view_->state();
    return isVisible() && s.cursorFeel && !gemStill(s, *s.cursorFeel);
}

void CursorOverlayItem::sync()
{
    const BrushWaveformState& s = view_->state();
    const bool on = s.cursorFeel && s.cursorFrac() && view_->window();
    setVisible(on);
    // A new state reaches the gem in the window's next frame, not only at its timeline's next tick.
    if (on) {
        place();
        update();
    }
    if (running())
        view_->wakeClock();
}

void CursorOverlayItem::step()
{
    // The springs are stepped as the frame is drawn: a gem that settled with this frame is
    // drawn once more, then stands.
    if (!running())
        return;
    ++steps_;
    place();
    update();
}

void CursorOverlayItem::place()
{
    const BrushWaveformState& s = view_->state();
    if (!s.cursorFeel || !s.cursorFrac())
        return;
    const CursorGemLayout l = cursorGemLayout(s, *s.cursorFeel, *s.cursorFrac(), view_->leftEdgeInWindow());
    const double cx = std::isfinite(l.lineX) ? l.lineX : -kWidth;
    setPosition(QPointF(std::round(cx - kWidth / 2), 0));
    setSize(QSizeF(kWidth, s.height));
}

QSGNode* CursorOverlayItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    const BrushWaveformState& s = view_->state();
    if (!s.cursorFeel || !s.cursorFrac() || !window()) {
        delete old;
        return nullptr;
    }
    auto* node = old ? static_cast<GemCursorNode*>(old) : new GemCursorNode;
    const double level = std::isfinite(s.paintCursorLevel) ? std::clamp(s.paintCursorLevel, 0.0, 1.0) : 0.0;
    // The overlay works in canvas coordinates; this item is a window onto them.
    const GemCursorFrame frame =
        stepGemCursor(s, view_->now(), *s.cursorFeel, level, *s.cursorFrac(), view_->leftEdgeInWindow());
    node->setFrame(*window(), frame, s.nextLayerColor(), s.height, s.displayScale, -x());
    return node;
}

} // namespace sorv
