/*
 * Keeps an invisible square item centred on one loop point and turns mouse and touch drags on it
 * into the view's loopStartDragged or loopEndDragged signals. Both kinds of input run through
 * begin, move and finish. The loop point is read afresh from the view's state and not written
 * here; sync() places the square from that state.
 */
#include "canvas/view/loop_marker_handle.h"

#include "canvas/painters/canvas_render.h"
#include "canvas/view/brush_waveform_view.h"
#include "canvas/view/item_following.h"

namespace sorv {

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
    // 18 is half the 36-unit side, so a loop point at x 100 puts the left edge at 82.
    setPosition(QPointF(s.xForFrac(*f) - 18, s.height * loopHandleYFrac(s.style) - 18));
}

void LoopMarkerHandle::begin(QPointF scenePos)
{
    // Set before move(), which then starts from a displacement of zero.
    startScene_ = scenePos;
    move(scenePos);
}

void LoopMarkerHandle::move(QPointF scenePos)
{
    const std::optional<double> f = frac();
    if (!f)
        return;
    const BrushWaveformState& s = view_->state();
    // Scene positions keep the displacement true even when sync() moves the item under the
    // pointer.
    const double next = drag_.changed(*f, scenePos.x() - startScene_.x(), s.timelineWidth(), s.zoomX);
    if (end_ == End::start)
        emit view_->loopStartDragged(next);
    else
        emit view_->loopEndDragged(next);
}

void LoopMarkerHandle::finish()
{
    drag_.ended();
    touchId_ = -1;
}

void LoopMarkerHandle::mousePressEvent(QMouseEvent* event)
{
    begin(event->scenePosition());
    event->accept();
}

void LoopMarkerHandle::mouseMoveEvent(QMouseEvent* event)
{
    move(event->scenePosition());
}

void LoopMarkerHandle::mouseReleaseEvent(QMouseEvent*)
{
    finish();
}

void LoopMarkerHandle::touchEvent(QTouchEvent* event)
{
    if (event->type() == QEvent::TouchCancel) {
        finish();
        return;
    }
    followFinger(
        event, touchId_, [&](const QEventPoint& pt) { begin(pt.scenePosition()); },
        [&](const QEventPoint& pt) { move(pt.scenePosition()); }, [&](const QEventPoint&) { finish(); });
}

} // namespace sorv
