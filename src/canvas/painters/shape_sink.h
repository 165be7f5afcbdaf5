#pragma once

// Where the row painters put their shapes. A painter works each shape of a layer out once and
// hands it to a sink: PainterSink fills it into a QPainter at once, a recorder keeps the list
// for painting later (strips, caches), a mesh turns it into triangles. All coordinates are
// timeline space, as the row painters use them. A sink belongs to the thread that feeds it.
// A leaf or a ribbon reaches a sink as its points, so a sink that doesn't paint (a mesh) never
// builds a path; by default it is filled as the path the painters always built for it.

#include <QColor>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QRectF>

#include <span>

class QPainter;

namespace sorv {

// A watercolor leaf: up from baseLeft to the tip and down to baseRight, each side a cubic with
// the given controls (curved) or a straight line (a triangle).
struct LeafOutline {
    QPointF baseLeft, baseRight, tip;
    bool curved = false;
    QPointF left1, left2; // the left side's controls, from its base up (curved only)
    QPointF right1, right2; // the right side's controls, from its base up (curved only)
    bool operator==(const LeafOutline&) const = default;
};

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
    // The same two for an outline with about a device pixel or more between its points that
    // zigzags from one to the next (a long take's outline thinned to the screen), where the
    // painter's rasteriser costs many times what the pixels do. A sink may fill these a device
    // pixel column at a time, each column holding the area the exact fill gives it
    // (column_runs.h). By default as above.
    virtual void fillDenseSilhouette(std::span<const QPointF> top, double startX, double endX, double base,
                                     const QColor& colour);
    virtual void strokeDenseLine(std::span<const QPointF> line, const QPen& pen);
    // A leaf in one colour: by default fill(leafPath(leaf)).
    virtual void fillLeaf(const LeafOutline& leaf, const QColor& colour);
    // The closed area up `sideA` and back down `sideB` (both given from the same end, sideB's
    // first point joining sideA's first): a blade or half a blade. By default
    // fill(ribbonPath(sideA, sideB)).
    virtual void fillRibbon(std::span<const QPointF> sideA, std::span<const QPointF> sideB, const QColor& colour);
    // A blade in two halves that share its spine: the ribbon from `spine` to `sideA` in
    // `colourA`, then the one from `spine` to `sideB` in `colourB` over it. By default those two
    // ribbons, one after the other.
    virtual void fillBlade(std::span<const QPointF> spine, std::span<const QPointF> sideA,
                           std::span<const QPointF> sideB, const QColor& colourA, const QColor& colourB);
    // What the passes around the layers draw (the meadow's bees and gnats, the ships' shots,
    // hulls and debris): a rectangle or an ellipse filled, a closed outline or a line stroked.
    // By default each is filled as a path; PainterSink draws them with QPainter's own calls.
    virtual void fillRect(const QRectF& r, const QColor& colour);
    virtual void fillEllipse(const QPointF& centre, double rx, double ry, const QColor& colour);
    virtual void strokePolygon(std::span<const QPointF> points, const QPen& pen);
    virtual void strokeSegment(const QPointF& a, const QPointF& b, const QPen& pen);
    // False when nothing drawn inside `area` can show, so the painter may skip working the shape
    // out: a painter sink whose painter paints one strip of the picture. True by default.
    virtual bool reaches(const QRectF& area) const;

protected:
    // The paths the defaults fill, built into `path` (cleared first, its memory kept).
    static void leafPath(const LeafOutline& leaf, QPainterPath& path);
    static void ribbonPath(std::span<const QPointF> sideA, std::span<const QPointF> sideB, QPainterPath& path);

private:
    QPainterPath scratch_;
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
    // Into an image the painter can be written through directly, filled by a CoverageSink a
    // pixel column at a time; otherwise as the plain calls, exactly.
    void fillDenseSilhouette(std::span<const QPointF> top, double startX, double endX, double base,
                             const QColor& colour) override;
    void strokeDenseLine(std::span<const QPointF> line, const QPen& pen) override;
    void fillRect(const QRectF& r, const QColor& colour) override;
    void fillEllipse(const QPointF& centre, double rx, double ry, const QColor& colour) override;
    void strokePolygon(std::span<const QPointF> points, const QPen& pen) override;
    void strokeSegment(const QPointF& a, const QPointF& b, const QPen& pen) override;
    // Whether `area`, a pixel wider on every side for antialiasing, meets the painter's device.
    bool reaches(const QRectF& area) const override;

private:
    QPainter& p_;
};

} // namespace sorv
