#pragma once

// Where the scene styles (drive, strata, wall, waterfall) put what they draw. A scene hands each
// shape to a sink in paint order, with the few painter operations it needs (a state stack, moves,
// antialiasing on or off): ScenePainterSink draws them with a QPainter at once, as the painter
// calls they stand for (exactly, but for a ridge's stroke: within antialiasing of them);
// SceneMesh (scene_mesh.h) turns them into triangles and textures for the GPU. Coordinates are
// the item's (logical units) under the sink's current transform.
// A sink belongs to the thread that feeds it.

#include <QColor>
#include <QImage>
#include <QPen>
#include <QPointF>
#include <QRectF>

#include <span>

class QPainter;

namespace sorv {

class SceneSink {
public:
    virtual ~SceneSink() = default;

    // The transform and antialiasing as a stack (QPainter::save/restore).
    virtual void save() = 0;
    virtual void restore() = 0;
    virtual void translate(double dx, double dy) = 0;
    virtual void scale(double sx, double sy) = 0;
    virtual void rotate(double degrees) = 0;
    virtual void setAntialiased(bool on) = 0;

    virtual void fillRect(const QRectF& r, const QColor& colour) = 0;
    // A rectangle shaded from `top` at its top edge to `bottom` at its bottom edge.
    virtual void fillVerticalGradient(const QRectF& r, const QColor& top, const QColor& bottom) = 0;
    // The polygon from (startX, base) through `top` (x rising) to (endX, base), filled (a ridge).
    virtual void fillSilhouette(std::span<const QPointF> top, double startX, double endX, double base,
                                const QColor& colour) = 0;
    // The convex polygon `outline`, filled.
    virtual void fillConvex(std::span<const QPointF> outline, const QColor& colour) = 0;
    // The closed outline through `points`, stroked with `pen`.
    virtual void strokePolygon(std::span<const QPointF> points, const QPen& pen) = 0;
    // The same for a long, low outline across the view (a ridge), where Qt's antialiased stroke
    // costs many times what its pixels do: by default strokePolygon.
    virtual void strokeDenseOutline(std::span<const QPointF> points, const QPen& pen) { strokePolygon(points, pen); }
    virtual void strokeLine(const QPointF& a, const QPointF& b, const QPen& pen) = 0;
    // `image` scaled smoothly into `target`.
    virtual void image(const QRectF& target, const QImage& image) = 0;
};

// Closes a sink's save() at the end of a scope.
class SceneScope {
public:
    explicit SceneScope(SceneSink& sink) : sink_(sink) { sink_.save(); }
    ~SceneScope() { sink_.restore(); }
    SceneScope(const SceneScope&) = delete;
    SceneScope& operator=(const SceneScope&) = delete;

private:
    SceneSink& sink_;
};

// Draws every call at once into a painter, the painter's state kept across calls as the scene
// left it (a scene holds a SceneScope).
class ScenePainterSink final : public SceneSink {
public:
    explicit ScenePainterSink(QPainter& p) : p_(p) {}

    void save() override;
    void restore() override;
    void translate(double dx, double dy) override;
    void scale(double sx, double sy) override;
    void rotate(double degrees) override;
    void setAntialiased(bool on) override;
    void fillRect(const QRectF& r, const QColor& colour) override;
    void fillVerticalGradient(const QRectF& r, const QColor& top, const QColor& bottom) override;
    void fillSilhouette(std::span<const QPointF> top, double startX, double endX, double base,
                        const QColor& colour) override;
    void fillConvex(std::span<const QPointF> outline, const QColor& colour) override;
    void strokePolygon(std::span<const QPointF> points, const QPen& pen) override;
    // Into an image the painter can be written through directly, filled by a CoverageSink.
    void strokeDenseOutline(std::span<const QPointF> points, const QPen& pen) override;
    void strokeLine(const QPointF& a, const QPointF& b, const QPen& pen) override;
    void image(const QRectF& target, const QImage& image) override;

private:
    QPainter& p_;
    QPolygonF polygon_;
};

} // namespace sorv
