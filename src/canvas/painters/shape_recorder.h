#pragma once

// A shape sink that keeps what it is given, to paint it later, once or many times: each strip
// of a frame painted on its own thread replays the frame's one list, and the calm layer cache
// compares a frame's list with the one it painted. Each shape also keeps the device rows it
// can touch (through the transform given at construction, with room for antialiasing), so a
// strip replays only the shapes that reach it. Leaves and ribbons are kept as their points and
// handed on as such. Filled by one thread; once filled, any number of threads may replay it at
// once: a path is kept as its elements and built anew for each replay, because Qt caches a
// painted path's converted form inside the (shared) path itself.

#include "canvas/painters/shape_sink.h"

#include <QTransform>

#include <cstdint>
#include <vector>

namespace sorv {

class ShapeRecorder final : public ShapeSink {
public:
    // `toDevice` maps the shapes' coordinates to device pixels.
    explicit ShapeRecorder(const QTransform& toDevice = QTransform());

    void fill(const QPainterPath& area, const QColor& colour) override;
    void fillSilhouette(std::span<const QPointF> top, double startX, double endX, double base,
                        const QColor& colour) override;
    void strokeLine(std::span<const QPointF> line, const QPen& pen) override;
    void fillDenseSilhouette(std::span<const QPointF> top, double startX, double endX, double base,
                             const QColor& colour) override;
    void strokeDenseLine(std::span<const QPointF> line, const QPen& pen) override;
    void fillLeaf(const LeafOutline& leaf, const QColor& colour) override;
    void fillRibbon(std::span<const QPointF> sideA, std::span<const QPointF> sideB, const QColor& colour) override;
    void fillBlade(std::span<const QPointF> spine, std::span<const QPointF> sideA, std::span<const QPointF> sideB,
                   const QColor& colourA, const QColor& colourB) override;

    // Forgets every shape (keeping the memory) and takes `toDevice` for what follows.
    void reset(const QTransform& toDevice);

    // Hands every shape to `sink`, in the order given.
    void replay(ShapeSink& sink) const;
    // Hands on only the shapes that can touch a device row in [top, bottom).
    void replay(ShapeSink& sink, double top, double bottom) const;

    const QTransform& transform() const { return toDevice_; }
    std::size_t size() const { return shapes_.size(); }
    bool empty() const { return shapes_.empty(); }
    // Device rows some shape can touch: [top, bottom), empty when there are no shapes.
    double top() const { return top_; }
    double bottom() const { return bottom_; }
    // The same shapes in the same order, through the same transform.
    bool operator==(const ShapeRecorder& other) const;

private:
    enum class Kind : std::uint8_t { fill, silhouette, denseSilhouette, line, denseLine, leaf, ribbon, blade };
    struct Shape {
        Kind kind = Kind::fill;
        Qt::FillRule rule = Qt::OddEvenFill; // fill
        QColor colour; // fill, silhouettes, ribbon, leaf, blade's first half
        QColor colourB; // blade's second half
        std::uint32_t pen = 0; // lines: in pens_ (a QPen each would count a shared default across threads)
        std::size_t first = 0, count = 0; // fill: elements_, the others: points_
        std::size_t split = 0; // ribbon: points of side a (side b follows); blade: of the spine
        std::size_t splitB = 0; // blade: points of the spine and side a (side b follows)
        bool curved = false; // leaf
        double startX = 0.0, endX = 0.0, base = 0.0; // silhouettes
        double top = 0.0, bottom = 0.0; // device rows it can touch
        bool operator==(const Shape& o) const;
    };
    std::span<const QPointF> points(const Shape& s) const { return {points_.data() + s.first, s.count}; }
    void add(Shape shape, double yMin, double yMax, double pad);
    void addSilhouette(Kind kind, std::span<const QPointF> top, double startX, double endX, double base,
                       const QColor& colour);
    void addLine(Kind kind, std::span<const QPointF> line, const QPen& pen);
    void send(const Shape& s, ShapeSink& sink) const;

    QTransform toDevice_;
    std::vector<Shape> shapes_;
    std::vector<QPointF> points_;
    std::vector<QPen> pens_;
    std::vector<QPainterPath::Element> elements_;
    double top_ = 0.0, bottom_ = 0.0;
};

} // namespace sorv
