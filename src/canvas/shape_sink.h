#pragma once

// Where the row painters put their shapes. A painter works each shape of a layer out once and
// hands it to a sink: PainterSink fills it into a QPainter at once, a recorder keeps the list
// for painting later (strips, caches), a mesh turns it into triangles. All coordinates are
// timeline space, as the row painters use them. A sink belongs to the thread that feeds it.

#include <QColor>
#include <QPainterPath>
#include <QPen>
#include <QPointF>

#include <span>

class QPainter;

namespace sorv {

class ShapeSink {
public:
    virtual ~ShapeSink() = default;
    // A closed area in one colour (a leaf, half a blade, a leaf's light).
    virtual void fill(const QPainterPath& area, const QColor& colour) = 0;
    // The area between the polyline `top` (x rising) and the line y = base, closed down to the
    // base at startX on the left and endX on the right (a calm silhouette).
    virtual void fillSilhouette(std::span<const QPointF> top, double startX, double endX, double base,
                                const QColor& colour) = 0;
    // The polyline `line` (x rising) stroked with `pen` (a calm outline).
    virtual void strokeLine(std::span<const QPointF> line, const QPen& pen) = 0;
};

// Fills every shape into a painter as it comes. Long silhouettes and outlines are cut into
// narrow screen strips (see the implementation), which is where most of a calm paint goes.
class PainterSink final : public ShapeSink {
public:
    explicit PainterSink(QPainter& p) : p_(p) {}
    void fill(const QPainterPath& area, const QColor& colour) override;
    void fillSilhouette(std::span<const QPointF> top, double startX, double endX, double base,
                        const QColor& colour) override;
    void strokeLine(std::span<const QPointF> line, const QPen& pen) override;

private:
    QPainter& p_;
};

} // namespace sorv
