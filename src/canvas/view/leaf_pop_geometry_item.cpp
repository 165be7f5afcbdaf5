/*
 * Keeps the pops moving with a loop driven by shown frames: kick() requests an update, the swapped
 * frame calls displayed(), and that requests the next while the item is visible and pops are
 * alive. Once that fails the loop stops, and another kick() is needed to start it again.
 */
#include "canvas/view/leaf_pop_geometry_item.h"

#include "canvas/painters/canvas_render.h"
#include "canvas/view/brush_waveform_view.h"
#include "canvas/view/item_following.h"
#include "canvas/view/leaf_pop_item.h"
#include "canvas/view/leaf_pop_node.h"

namespace sorv {

LeafPopGeometryItem::LeafPopGeometryItem(BrushWaveformView* view) : QQuickItem(view), view_(view)
{
    setFlag(ItemHasContents, true);
    setVisible(false);
    followShownFrames(this, &LeafPopGeometryItem::displayed);
}

bool LeafPopGeometryItem::running() const
{
    return isVisible() && leafPopsAlive(view_->state());
}

void LeafPopGeometryItem::kick()
{
    if (running())
        update();
}

void LeafPopGeometryItem::displayed()
{
    if (running())
        update();
}

QSGNode* LeafPopGeometryItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    auto* node = static_cast<LeafPopNode*>(old);
    if (!node)
        node = new LeafPopNode;
    const BrushWaveformState& s = view_->state();
    // Vertices are rebuilt from the current time and camera at each call.
    if (s.leafJuice)
        node->setPops(*s.leafJuice, canvasCamera(s), view_->now());
    return node;
}

} // namespace sorv
