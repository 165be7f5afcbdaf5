/*
 * Turns mouse and touch events over the view into dragChanged and dragEnded calls on one gesture
 * object, handing it the view's current state and the item-local position each time. A press from
 * either source sets tracking_ and a release or cancel clears it, which keeps a drag from being
 * both abandoned and ended.
 */
#include "canvas/view/canvas_gesture_item.h"

#include "canvas/view/brush_waveform_view.h"
#include "canvas/view/item_following.h"

namespace sorv {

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
    // After cancel() has cleared tracking_, a late release must not end a drag that was already
    // abandoned.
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
    // With touchId_ at -1 no finger is being followed, so the lost grab was the mouse's. Otherwise
    // the touch's own ungrab or cancel event resets the drag.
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
            tracking_ = false;
            gesture_.dragEnded(view_->state(), pt.position().x(), pt.position().y());
        });
}

} // namespace sorv
