/*
 * Paints the pops through a QPainter and repeats itself at the display's rate: each shown frame
 * requests another for as long as the item is visible and something is alive. kick() starts the
 * loop again after it has stopped.
 */
#include "canvas/view/leaf_pop_item.h"

#include "canvas/painters/canvas_render.h"
#include "canvas/painters/leaf_juice.h"
#include "canvas/painters/sequential_paint.h"
#include "canvas/view/brush_waveform_view.h"
#include "canvas/view/item_following.h"

#include <QPainter>

namespace sorv {

bool leafPopsAlive(const BrushWaveformState& s)
{
    // A live layer counts even with no flash or spark yet, so the loop already runs when the first
    // pop appears. Without leafJuice nothing is alive.
    return s.leafJuice &&
        (s.liveLayer || s.leafJuice->fxLive() || s.leafJuice->flashCount > 0 || s.leafJuice->sparkCount > 0);
}

LeafPopItem::LeafPopItem(BrushWaveformView* view) : QQuickPaintedItem(view), view_(view)
{
    setAntialiasing(true);
    followShownFrames(this, &LeafPopItem::displayed);
}

bool LeafPopItem::alive() const
{
    return leafPopsAlive(view_->state());
}

bool LeafPopItem::running() const
{
    return isVisible() && alive();
}

void LeafPopItem::kick()
{
    if (running())
        update();
}

void LeafPopItem::displayed()
{
    // Each shown frame asks for the next while pops live: the display's own rate.
    if (running())
        update();
}

void LeafPopItem::paint(QPainter* painter)
{
    painter->setRenderHint(QPainter::Antialiasing, true);
    runSerialPaint([&] { paintLeafPops(*painter, view_->state(), view_->now()); });
}

} // namespace sorv
