/*
 * Draws the moving and interactive layers above the main canvas and turns mouse and touch input
 * into canvas gestures and loop-point drags. The items keep no copy of the canvas state: each
 * reads it from the view when it syncs, draws or handles an event. On the GUI thread they are
 * placed and asked for updates; the drawing calls then read the same state while that thread
 * waits. Input changes no state here: drags of a loop point leave as the view's signals, and the
 * grip moves once a new state has been synced.
 */
#include "canvas/canvas_items.h"

#include "canvas/brush_waveform_view.h"
#include "canvas/canvas_render.h"
#include "canvas/cursor_feel.h"
#include "canvas/cursor_gem_node.h"
#include "canvas/leaf_juice.h"
#include "canvas/leaf_pop_node.h"
#include "canvas/sequential_paint.h"

#include <QPainter>
#include <QQuickWindow>
#include <QSGTransformNode>

#include <algorithm>
#include <cmath>

namespace sorv {

namespace {

// Follows one finger of a touch event: the first that presses is tracked until it lifts; the
// others are ignored. A cancelled touch counts as lifted where it was.
template <typename Press, typename Move, typename Lift>
void followFinger(QTouchEvent* event, int& id, Press press, Move move, Lift lift)
{
    // A touch whose press is not accepted sends the item no further events, so the move and the
    // lift would be lost.
    event->accept();
    for (const QEventPoint& pt : event->points()) {
        if (id < 0 && pt.state() == QEventPoint::Pressed) {
            id = pt.id();
            press(pt);
            continue;
        }
        if (pt.id() != id)
            continue;
        if (pt.state() == QEventPoint::Released) {
            // Cleared before lift runs, so a finger that presses later in the same event's list
            // can be tracked next.
            id = -1;
            lift(pt);
        } else if (pt.state() == QEventPoint::Updated) {
            move(pt);
        }
    }
}

bool leafPopsAlive(const BrushWaveformState& s)
{
    // A recording take counts as alive even with no flash or spark yet, so the display-rate loop
    // already turns when the first pop comes. Without an engine nothing is alive.
    return s.leafJuice &&
        (s.liveLayer || s.leafJuice->fxLive() || s.leafJuice->flashCount > 0 || s.leafJuice->sparkCount > 0);
}

// Calls `shown` after each frame the item's window shows.
template <typename Item>
void followShownFrames(Item* item, void (Item::*shown)())
{
    // Must run before the item gets its window, since only windowChanged makes the connection.
    // With a threaded render loop frameSwapped comes from the render thread; the item as receiver
    // has the call queued to the GUI thread. UniqueConnection keeps an item that returns to an
    // earlier window from being called twice per frame.
    QObject::connect(item, &QQuickItem::windowChanged, item, [item, shown](QQuickWindow* w) {
        if (w)
            QObject::connect(w, &QQuickWindow::frameSwapped, item, shown, Qt::UniqueConnection);
    });
}

} // namespace

// --- LeafPopItem ---------------------------------------------------------------------------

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

// Needed because the loop feeds itself: update() leads to a shown frame, which calls displayed(),
// which updates again. Once nothing is alive that chain stops, and a still window shows no frame
// that could restart it.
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

// --- LeafPopGeometryItem -------------------------------------------------------------------

LeafPopGeometryItem::LeafPopGeometryItem(BrushWaveformView* view) : QQuickItem(view), view_(view)
{
    // Without this flag the scene graph never calls updatePaintNode() on a plain QQuickItem.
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
    // The cast holds because this method is the only maker of the item's node. The node is reused
    // from frame to frame, and only its contents are set again.
    auto* node = static_cast<LeafPopNode*>(old);
    if (!node)
        node = new LeafPopNode;
    const BrushWaveformState& s = view_->state();
    if (s.leafJuice)
        node->setPops(*s.leafJuice, canvasCamera(s), view_->now());
    return node;
}

// --- CanvasChromeItem ----------------------------------------------------------------------

CanvasChromeItem::CanvasChromeItem(BrushWaveformView* view) : QQuickItem(view), view_(view)
{
    setFlag(ItemHasContents, true);
}

namespace {

// What paintLoopMarkers and paintPlainCursor paint, as rectangles.
void chromeRects(const BrushWaveformState& s, std::vector<CoveredRect>& out)
{
    const double H = s.height, w = s.timelineWidth(), k = s.displayScale;
    // Both ends must be set and in order; with equal or reversed ends the bars and grips are still
    // listed, but no region.
    if (s.loopStartFrac && s.loopEndFrac && *s.loopEndFrac > *s.loopStartFrac) {
        const double a = *s.loopStartFrac, e = *s.loopEndFrac;
        // The region is worked out from its middle. With w = 1000, zoomX = 2, zoomCenter = 0.5, no
        // edge pad and a loop from 0.4 to 0.6, rw is 400 and cx is 500, so it spans 300 to 700.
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
        // For a grip from 91 to 109 the outer edge runs from 90.5 to 109.5 and the inner from 91.5
        // to 108.5. The top and bottom strips take the full width and the side strips only the
        // inner height, so the translucent corners are not covered twice.
        const QRectF outer = grip.adjusted(-0.5, -0.5, 0.5, 0.5), inner = grip.adjusted(0.5, 0.5, -0.5, -0.5);
        const Rgba pen = Rgba::white(1.0, 0.6);
        appendCoveredRect(QRectF(outer.left(), outer.top(), outer.width(), 1.0), pen, k, 0.0, out);
        appendCoveredRect(QRectF(outer.left(), inner.bottom(), outer.width(), 1.0), pen, k, 0.0, out);
        appendCoveredRect(QRectF(outer.left(), inner.top(), 1.0, inner.height()), pen, k, 0.0, out);
        appendCoveredRect(QRectF(inner.right(), inner.top(), 1.0, inner.height()), pen, k, 0.0, out);
    }
    // With a cursor feel the gem overlay draws the cursor, so the plain one is left out.
    if (s.cursorFeel)
        return;
    const std::optional<double> c = s.cursorFrac();
    if (!c)
        return;
    const Rgba colour = s.nextLayerColor();
    const double level = std::isfinite(s.paintCursorLevel) ? std::clamp(s.paintCursorLevel, 0.0, 1.0) : 0.0;
    const double x = s.xForFrac(*c);
    appendCoveredRect(QRectF(x - 0.75, 0, 1.5, H), colour.withOpacity(0.55), k, 0.0, out);
    // The bead is 9 high at level 0 and 27 at level 1. The square root lifts quiet levels: 0.25
    // already gives 18.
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
    // The swap hands the new list to updatePaintNode() and leaves the old one in next_, whose
    // memory the next sync() clears and fills again.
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

// --- CursorOverlayItem ---------------------------------------------------------------------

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
    // Visibility is set first because running() below asks isVisible(): a gem that has just
    // appeared would otherwise not wake the clock.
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
    // A line position that is not finite parks the item out of sight: cx = -128 puts its left edge
    // at -192 and its right edge at -64.
    const double cx = std::isfinite(l.lineX) ? l.lineX : -kWidth;
    // Only the item is rounded to a whole position, not the gem. A line at 300.4 puts the item at
    // 236, and the -x() passed to the node draws the line at 64.4 inside it.
    setPosition(QPointF(std::round(cx - kWidth / 2), 0));
    setSize(QSizeF(kWidth, s.height));
}

QSGNode* CursorOverlayItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    const BrushWaveformState& s = view_->state();
    if (!s.cursorFeel || !s.cursorFrac() || !window()) {
        // An item that returns null must delete its old node itself.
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

// --- CanvasGestureItem ---------------------------------------------------------------------

CanvasGestureItem::CanvasGestureItem(BrushWaveformView* view) : QQuickItem(view), view_(view)
{
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptTouchEvents(true);
}

void CanvasGestureItem::mousePressEvent(QMouseEvent* event)
{
    tracking_ = true;
    gesture_.dragChanged(view_->state(), event->position().x(), event->position().y());
    event->accept();
}

void CanvasGestureItem::mouseMoveEvent(QMouseEvent* event)
{
    if (tracking_)
        gesture_.dragChanged(view_->state(), event->position().x(), event->position().y());
}

void CanvasGestureItem::mouseReleaseEvent(QMouseEvent* event)
{
    // A release that comes after cancel() has cleared the flag must not reach the gesture, where
    // it could end as a tap.
    if (!tracking_)
        return;
    tracking_ = false;
    gesture_.dragEnded(view_->state(), event->position().x(), event->position().y());
}

void CanvasGestureItem::cancel()
{
    // A touch taken away mid-way is no tap; a scrub in progress still ends.
    if (tracking_)
        gesture_.abandon();
    tracking_ = false;
    touchId_ = -1;
}

void CanvasGestureItem::mouseUngrabEvent()
{
    // While a finger is tracked, losing the mouse grab says nothing about the touch, which has its
    // own ungrab event.
    if (touchId_ < 0)
        cancel();
}

void CanvasGestureItem::touchUngrabEvent()
{
    cancel();
}

void CanvasGestureItem::touchEvent(QTouchEvent* event)
{
    if (event->type() == QEvent::TouchCancel) {
        cancel();
        return;
    }
    followFinger(
        event, touchId_,
        [&](const QEventPoint& pt) {
            tracking_ = true;
            gesture_.dragChanged(view_->state(), pt.position().x(), pt.position().y());
        },
        [&](const QEventPoint& pt) { gesture_.dragChanged(view_->state(), pt.position().x(), pt.position().y()); },
        [&](const QEventPoint& pt) {
            // Cleared before dragEnded(), so a cancel() that arrives while it runs finds nothing
            // to abandon.
            tracking_ = false;
            gesture_.dragEnded(view_->state(), pt.position().x(), pt.position().y());
        });
}

// --- LoopMarkerHandle ----------------------------------------------------------------------

LoopMarkerHandle::LoopMarkerHandle(BrushWaveformView* view, End end) : QQuickItem(view), view_(view), end_(end)
{
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptTouchEvents(true);
    setSize(QSizeF(36, 36));
    setVisible(false);
}

std::optional<double> LoopMarkerHandle::frac() const
{
    const BrushWaveformState& s = view_->state();
    return end_ == End::start ? s.loopStartFrac : s.loopEndFrac;
}

void LoopMarkerHandle::sync()
{
    const std::optional<double> f = frac();
    setVisible(f.has_value());
    if (!f)
        return;
    const BrushWaveformState& s = view_->state();
    // Half of the 36-point square is taken off on both axes to centre it on the drawn grip: a
    // point at x = 200 gets a square from 182 to 218, around a grip from 191 to 209.
    setPosition(QPointF(s.xForFrac(*f) - 18, s.height * loopHandleYFrac(s.style) - 18));
}

void LoopMarkerHandle::begin(QPointF scenePos)
{
    startScene_ = scenePos;
    // The press counts as a drag of zero distance, so drag_ gets the point's fraction before any
    // movement, and the owner hears a first signal at once.
    move(scenePos);
}

void LoopMarkerHandle::move(QPointF scenePos)
{
    const std::optional<double> f = frac();
    if (!f)
        return;
    const BrushWaveformState& s = view_->state();
    // Scene coordinates are needed because the handle follows the point it drags: a pointer that
    // went from 500 to 530 in the scene has moved 30, while its place within the handle may hardly
    // have changed.
    const double next = drag_.changed(*f, scenePos.x() - startScene_.x(), s.timelineWidth(), s.zoomX);
    if (end_ == End::start)
        emit view_->loopStartDragged(next);
    else
        emit view_->loopEndDragged(next);
}

void LoopMarkerHandle::finish()
{
    drag_.ended();
    // followFinger() clears the id itself on a lift, but a cancelled touch comes straight here; a
    // stale id would keep the next finger from being tracked.
    touchId_ = -1;
}

void LoopMarkerHandle::mousePressEvent(QMouseEvent* event)
{
    begin(event->scenePosition());
    event->accept();
}

void LoopMarkerHandle::mouseMoveEvent(QMouseEvent* event)
{
    // No tracking flag is needed: Qt Quick sends an item mouse moves only between a press it
    // accepted and the release, and movement without a button arrives as hover events.
    move(event->scenePosition());
}

void LoopMarkerHandle::mouseReleaseEvent(QMouseEvent*)
{
    finish();
}

void LoopMarkerHandle::touchEvent(QTouchEvent* event)
{
    if (event->type() == QEvent::TouchCancel) {
        // A cancelled touch ends the drag like a lift: the fractions already signalled are not
        // taken back.
        finish();
        return;
    }
    followFinger(
        event, touchId_, [&](const QEventPoint& pt) { begin(pt.scenePosition()); },
        [&](const QEventPoint& pt) { move(pt.scenePosition()); }, [&](const QEventPoint&) { finish(); });
}

} // namespace sorv
