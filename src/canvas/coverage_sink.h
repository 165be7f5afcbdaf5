#pragma once

// A sink that fills leaves and ribbons into the painter's image itself, for the strips of the
// painted canvas. A frame of watercolor or grass is hundreds of thousands of small translucent
// shapes, and QPainter spends most of each one on the way to its pixels (a path, an outline, a
// rasteriser set up, spans): here a shape's outline goes straight from its points to exact
// area coverage (signed areas accumulated per row, summed left to right, folded even-odd as the
// painter fills these paths) and is blended source-over into the premultiplied pixels with the
// painter's own rounding. A dense outline's silhouette is filled the same way, and its stroke as
// the pieces the painter's stroker would build, folded non-zero; a path's subpaths (the meadow's
// seeds, the ships' puffs) by the path's fill rule; any silhouette and outline as a dense one.
// What it doesn't cover (a pen its stroke doesn't build, rectangles and ellipses) goes to the
// painter, in order. Where it can't write the pixels itself (another
// image format, a clip, another composition mode, an opacity, no antialiasing, a perspective
// transform) every shape goes to the painter. The pictures match the painter's within
// antialiasing: edge pixels may differ by a few levels where the painter rounds its points to
// 1/64 pixel and flattens curves more coarsely.
// Belongs to the thread that owns the painter; the painter's state must stay as it was at
// construction while the sink draws (the painter calls made for it restore what they change).

#include "canvas/shape_sink.h"

#include <QTransform>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

class QImage;

namespace sorv {

class CoverageSink final : public ShapeSink {
public:
    // The lists a sink works a shape out in. A sink given one by its caller keeps what it grew
    // to for the next sink (the strips of a frame, frame after frame), instead of growing its
    // own from nothing; one sink at a time may use it.
    class Scratch {
        friend class CoverageSink;
        struct Point {
            double x, y;
        };
        std::vector<Point> outline;
        std::vector<std::size_t> starts;
        // The signed areas of a shape's rows, all zero between shapes (see area_ below).
        std::vector<float> area;
        std::vector<std::pair<int, int>> touched;
    };

    explicit CoverageSink(QPainter& p, Scratch* scratch = nullptr);

    // Whether leaves and ribbons are filled here (false: all goes to the painter).
    bool fillsItself() const { return image_ != nullptr; }

    void fill(const QPainterPath& area, const QColor& colour) override;
    void fillSilhouette(std::span<const QPointF> top, double startX, double endX, double base,
                        const QColor& colour) override;
    void strokeLine(std::span<const QPointF> line, const QPen& pen) override;
    // Filled here: the silhouette as the painter fills it, and the pieces of the painter's
    // stroke as one area.
    void fillDenseSilhouette(std::span<const QPointF> top, double startX, double endX, double base,
                             const QColor& colour) override;
    void strokeDenseLine(std::span<const QPointF> line, const QPen& pen) override;
    void fillLeaf(const LeafOutline& leaf, const QColor& colour) override;
    void fillRibbon(std::span<const QPointF> sideA, std::span<const QPointF> sideB, const QColor& colour) override;
    void fillRect(const QRectF& r, const QColor& colour) override;
    void fillEllipse(const QPointF& centre, double rx, double ry, const QColor& colour) override;
    void strokePolygon(std::span<const QPointF> points, const QPen& pen) override;
    void strokeSegment(const QPointF& a, const QPointF& b, const QPen& pen) override;
    // As the painter's sink: whether `area` meets the painter's device.
    bool reaches(const QRectF& area) const override;

private:
    using Point = Scratch::Point;
    Point toDevice(const QPointF& p) const;
    void addCubic(Point a, Point b, Point c, Point d);
    // Fills outline_ (device pixels; closed, or several closed ones beginning at starts_) in
    // `colour`, even-odd or non-zero, and empties starts_. `dense`: a dense outline's shape (its
    // pixels don't depend on how far it runs off the image).
    void fillOutline(const QColor& colour, bool evenOdd = true, bool dense = false);
    template <bool evenOdd, bool dense>
    void fillOutline(std::uint32_t argb);
    void addLine(Point a, Point b);
    void accumulate(float ax, float ay, float bx, float by);

    PainterSink painter_;
    QImage* image_ = nullptr;
    uchar* bits_ = nullptr;
    QTransform toDevice_;
    Scratch own_;
    Scratch& scratch_;
    std::vector<Point>& outline_ = scratch_.outline;
    std::vector<std::size_t>& starts_ = scratch_.starts;
    // The signed areas of the shape's rows [rowTop_, rowBottom_) of the image, rowCells_ to a row
    // (its columns from the left one, two more, and room to sum four at a time); all zero
    // between shapes.
    std::vector<float>& area_ = scratch_.area;
    std::vector<std::pair<int, int>>& touched_ = scratch_.touched; // each row's first and last cell an edge reached
    int rowTop_ = 0, rowBottom_ = 0, columns_ = 0, rowCells_ = 0;
    // Device bounds of the pieces of a stroke left out of outline_ (none when empty).
    struct Bounds {
        double xMin = HUGE_VAL, xMax = -HUGE_VAL, yMin = HUGE_VAL, yMax = -HUGE_VAL;
    };
    Bounds leftOut_;
};

} // namespace sorv
