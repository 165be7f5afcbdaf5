/*
 * Passes each scene call on to a QPainter as it arrives. The transform and antialiasing live in
 * the painter's own state, so save and restore cover them. Pen and brush stay as the last call
 * left them, so each draw that depends on one sets it first. Only the dense outline may take
 * another route, through a CoverageSink.
 */
#include "canvas/painters/scene_sink.h"

#include "canvas/painters/coverage_sink.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace sorv {

void ScenePainterSink::save()
{
    p_.save();
}

void ScenePainterSink::restore()
{
    p_.restore();
}

void ScenePainterSink::translate(double dx, double dy)
{
    p_.translate(dx, dy);
}

void ScenePainterSink::scale(double sx, double sy)
{
    p_.scale(sx, sy);
}

void ScenePainterSink::rotate(double degrees)
{
    p_.rotate(degrees);
}

void ScenePainterSink::setAntialiased(bool on)
{
    p_.setRenderHint(QPainter::Antialiasing, on);
}

void ScenePainterSink::fillRect(const QRectF& r, const QColor& colour)
{
    p_.fillRect(r, colour);
}

void ScenePainterSink::fillVerticalGradient(const QRectF& r, const QColor& top, const QColor& bottom)
{
    // Both ends share one x, so the colour changes with y alone.
    QLinearGradient g(r.left(), r.top(), r.left(), r.bottom());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p_.fillRect(r, g);
}

void ScenePainterSink::fillSilhouette(std::span<const QPointF> top, double startX, double endX, double base,
                                      const QColor& colour)
{
    // A member kept between calls, so its storage can be reused by the next ridge.
    polygon_.clear();
    polygon_ << QPointF(startX, base);
    for (const QPointF& q : top)
        polygon_ << q;
    // drawPolygon closes the shape from here back along the base to startX.
    polygon_ << QPointF(endX, base);
    p_.setPen(Qt::NoPen);
    p_.setBrush(colour);
    p_.drawPolygon(polygon_);
}

void ScenePainterSink::fillConvex(std::span<const QPointF> outline, const QColor& colour)
{
    // front() needs at least one point.
    if (outline.empty())
        return;
    QPainterPath path(outline.front());
    for (std::size_t i = 1; i < outline.size(); ++i)
        path.lineTo(outline[i]);
    path.closeSubpath();
    // fillPath takes its colour directly and leaves the painter's pen and brush alone.
    p_.fillPath(path, colour);
}

void ScenePainterSink::strokePolygon(std::span<const QPointF> points, const QPen& pen)
{
    // drawPolygon also fills, and fillSilhouette may have left a brush set.
    p_.setBrush(Qt::NoBrush);
    p_.setPen(pen);
    p_.drawPolygon(points.data(), int(points.size()));
}

void ScenePainterSink::strokeDenseOutline(std::span<const QPointF> points, const QPen& pen)
{
    CoverageSink coverage(p_, &CoverageSink::Scratch::ofThisThread());
    // The coverage route is used only if the sink can fill this painter's target itself; otherwise
    // Qt strokes the outline.
    if (coverage.fillsItself())
        coverage.strokeDenseOutline(points, pen);
    else
        strokePolygon(points, pen);
}

void ScenePainterSink::strokeLine(const QPointF& a, const QPointF& b, const QPen& pen)
{
    p_.setPen(pen);
    p_.drawLine(a, b);
}

void ScenePainterSink::image(const QRectF& target, const QImage& image)
{
    // Keeps smooth scaling from staying on for later draws.
    p_.save();
    p_.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p_.drawImage(target, image);
    p_.restore();
}

} // namespace sorv
