#pragma once

// A sink that fills leaves and ribbons into the painter's image itself, for the strips of the
// painted canvas. A frame of watercolor or grass is hundreds of thousands of small translucent
// shapes, and QPainter spends most of each one on the way to its pixels (a path, an outline, a
// rasteriser set up, spans): here a shape's outline goes straight from its points to exact
// area coverage (signed areas accumulated per row, summed left to right, folded even-odd as the
// painter fills these paths) and is blended source-over into the premultiplied pixels with the
// painter's own rounding; a blade's two halves share their spine's edges and rows. A silhouette
// is filled the same way, and a line's or closed outline's stroke as the one outline the
// painter's stroker would build (up one side and back down the other), folded non-zero; a path's
// subpaths (the meadow's seeds, the ships' puffs) by the path's fill rule. A dense silhouette and
// a dense line's stroke (a long take's outline, thinned to the screen) are filled a device pixel
// column at a time instead (column_runs.h), where the transform keeps columns upright: each
// column holds the area the exact fill gives it, spread evenly down its run, at a cost that
// doesn't grow with how far the outline zigzags.
// What it doesn't cover (a pen its stroke doesn't build, rectangles and ellipses) goes to the
// painter, in order. Where it can't write the pixels itself (another
// image format, a clip, another composition mode, an opacity, no antialiasing, a perspective
// transform) every shape goes to the painter. The pictures match the painter's within
// antialiasing: edge pixels may differ by a few levels where the painter rounds its points to
// 1/64 pixel and flattens curves more coarsely. Dense outlines filled by columns match it a
// column at a time (the same area in each), not pixel for pixel.
// Belongs to the thread that owns the painter; the painter's state must stay as it was at
// construction while the sink draws (the painter calls made for it restore what they change).
// A sink made on a CoverageOutlines instead works each shape's outline out into it, to be
// filled later into any strip of the picture without being worked out again.

#include "canvas/painters/column_runs.h"
#include "canvas/painters/shape_sink.h"

#include <QTransform>

#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class QImage;

namespace sorv {

// Shapes worked out once into device outlines (on the grid the sink fills from, with their
// colours and bounds), for the strips of one picture to fill each from the same numbers: a tall
// blade or a long calm outline is then converted, rounded and measured once, not once for every
// strip it reaches. Filled by one thread (a CoverageSink made on it); once filled, any number of
// threads may fill it into their strips at once.
class CoverageOutlines {
public:
    // Forgets every outline (keeping the memory).
    void clear();
    // False when a shape came that a sink fills through the painter (a rectangle, an ellipse, a
    // pen it doesn't stroke itself): then the shapes must be painted as given instead.
    bool complete() const { return complete_; }
    bool empty() const { return outlines_.empty(); }

    using Point = DevicePoint;
    // The same outlines, point for point on the grid (run for run, filled by columns), in the
    // same colours and order: they fill the same pixels. (The edges made ready follow from the
    // points.)
    bool operator==(const CoverageOutlines& o) const
    {
        return points_ == o.points_ && starts_ == o.starts_ && columns_ == o.columns_ && outlines_ == o.outlines_ &&
            complete_ == o.complete_;
    }
    // An edge made ready for the rows it crosses: columns counted from its shape's left one,
    // from its top end (ay < by) to its bottom one, with its direction, its slope and the rows
    // [rowFirst, rowEnd) it reaches. Worked out once, every strip it reaches walks only its own
    // rows of it.
    struct Edge {
        float ax, ay, by, dxdy, dir;
        int rowFirst, rowEnd;
    };

private:
    friend class CoverageSink;
    struct Outline {
        std::uint32_t argb = 0; // premultiplied
        // A blade's second half, over the first: its colour (none for any other shape). A
        // blade's points are its spine (`spine` of them, root first), then the first half's
        // side from the tip down to the root, then, from `splitB`, the second half's: each half
        // is the closed outline up the spine and down its side.
        std::uint32_t argbB = 0;
        std::size_t spine = 0, splitB = 0;
        bool evenOdd = true, dense = false;
        std::size_t first = 0, count = 0; // in points_
        std::size_t firstStart = 0, startCount = 0; // in starts_, relative to first; none: one outline
        double xMin = 0.0, xMax = 0.0, yMin = 0.0, yMax = 0.0;
        // The edges of a blade or a dense outline made ready (in edges_, from firstEdge): a
        // blade's spine's, then the first half's side, then the second's; a dense outline's
        // (edgesA of them) in the order its closed outlines run. None (`ready` false) for any
        // other shape, or one reaching left of the picture.
        bool ready = false;
        std::size_t firstEdge = 0;
        std::uint32_t spineEdges = 0, edgesA = 0, edgesB = 0;
        // A dense outline filled by columns: its runs (in columns_), and no points.
        bool byColumns = false;
        ColumnRuns runs;
        bool operator==(const Outline&) const = default;
    };
    std::vector<Point> points_;
    std::vector<float> columns_; // the runs of the outlines filled by columns
    std::vector<Edge> edges_;
    std::size_t edgesUsed_ = 0; // edges_ beyond are left from earlier frames
    std::vector<std::size_t> starts_;
    std::vector<Outline> outlines_;
    bool complete_ = true;
};

class CoverageSink final : public ShapeSink {
public:
    // The lists a sink works a shape out in. A sink given one by its caller keeps what it grew
    // to for the next sink (the strips of a frame, frame after frame), instead of growing its
    // own from nothing; one sink at a time may use it.
    class Scratch {
    public:
        // The calling thread's own, for the sinks made for one call or one frame: they keep what
        // they grew to for the next instead of growing lists from nothing each time. A sink works
        // each shape out and fills it within one call and leaves the lists clean, so the sinks
        // of a thread may take turns with them, one made while another lives included.
        static Scratch& ofThisThread();

    private:
        friend class CoverageSink;
        using Point = CoverageOutlines::Point;
        std::vector<Point> outline;
        std::vector<std::size_t> starts;
        // A stroke's second side, in the line's order, until it is appended to its first.
        std::vector<Point> back;
        // The signed areas of a shape's rows, all zero between shapes (see area_ below).
        std::vector<float> area;
        // Each row's first and last cell an edge reached: none between shapes.
        std::vector<std::pair<int, int>> touched;
        // A dense outline's runs, until they are filled: none between shapes.
        std::vector<float> columns;
    };

    explicit CoverageSink(QPainter& p, Scratch* scratch = nullptr);
    // Works every shape out into `into` (emptied first) through `toDevice`, to be filled later
    // by fillOutlines; a shape it would hand to a painter leaves `into` incomplete.
    CoverageSink(const QTransform& toDevice, CoverageOutlines& into);

    // Whether leaves and ribbons are filled here (false: all goes to the painter).
    bool fillsItself() const { return image_ != nullptr || into_ != nullptr; }
    // Fills `outlines` (complete, worked out through this sink's transform moved down by
    // `rowShift` device rows: the image here holds the picture's rows from rowShift on), as the
    // shapes given one by one would be filled. Only for a sink that fills itself into an image.
    void fillOutlines(const CoverageOutlines& outlines, int rowShift);

    void fill(const QPainterPath& area, const QColor& colour) override;
    // Filled here: the silhouette as the painter fills it, and the stroke as the painter's stroker
    // outlines it.
    void fillSilhouette(std::span<const QPointF> top, double startX, double endX, double base,
                        const QColor& colour) override;
    void strokeLine(std::span<const QPointF> line, const QPen& pen) override;
    // Filled here a pixel column at a time (see the top), where the transform keeps columns
    // upright; otherwise as the plain calls are.
    void fillDenseSilhouette(std::span<const QPointF> top, double startX, double endX, double base,
                             const QColor& colour) override;
    void strokeDenseLine(std::span<const QPointF> line, const QPen& pen) override;
    // The closed outline through `outline` (a scene's ridge) stroked as strokePolygon would,
    // filled here as the painter's stroker outlines it.
    void strokeDenseOutline(std::span<const QPointF> outline, const QPen& pen);
    void fillLeaf(const LeafOutline& leaf, const QColor& colour) override;
    void fillRibbon(std::span<const QPointF> sideA, std::span<const QPointF> sideB, const QColor& colour) override;
    // Both halves set up at once, and each row of the second blended right after the first's.
    void fillBlade(std::span<const QPointF> spine, std::span<const QPointF> sideA, std::span<const QPointF> sideB,
                   const QColor& colourA, const QColor& colourB) override;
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
    // Appends the closed outline up `sideA` and back down `sideB` to outline_, in device pixels.
    void addRibbon(std::span<const QPointF> sideA, std::span<const QPointF> sideB);
    // Keeps `o` (outline_ on the grid, with starts_) among the outlines worked out, or fills it.
    void keep(CoverageOutlines::Outline& o);
    // Rounds outline_'s points to the grid and measures them (with leftOut_); false when some
    // point isn't finite.
    bool gridOutline(CoverageOutlines::Outline& bounds);
    // Fills the closed outlines of `points` (on the grid, device pixels of a picture whose rows
    // from `rowShift` on are the image's; starts: where each begins, none for one).
    // `edges`: the outlines' edges made ready, if any.
    template <bool evenOdd, bool dense>
    void rasterise(const Point* points, const CoverageOutlines::Edge* edges, std::size_t n,
                   std::span<const std::size_t> starts, const CoverageOutlines::Outline& bounds, int rowShift);
    void rasterise(const Point* points, const CoverageOutlines::Edge* edges, std::span<const std::size_t> starts,
                   const CoverageOutlines::Outline& o, int rowShift);
    // The same for a blade's two halves (`blade.argbB` set); `edges`: the outlines' edges made
    // ready, if any.
    void rasteriseBlade(const Point* points, const CoverageOutlines::Edge* edges,
                        const CoverageOutlines::Outline& blade, int rowShift);
    // Makes a blade's edges (`blade`, outline_ on the grid) ready in into_.
    void readyBladeEdges(CoverageOutlines::Outline& blade);
    // The same for a dense outline (`o`, outline_ with starts_): a long calm outline or its stroke
    // reaches many strips, and each then walks only its own rows of every edge, not setting each
    // up again.
    void readyOutlineEdges(CoverageOutlines::Outline& o);
    // Room in into_ for `most` more edges of `o` (from its firstEdge), or null when `o` can't
    // have its edges made ready (it reaches left of the picture, or its rows are too far out).
    CoverageOutlines::Edge* edgeRoom(CoverageOutlines::Outline& o, std::size_t most);
    // Whether the stroke of `line` with `pen` is filled here (a pen the painter's stroker builds
    // as strokeOutline does, into an image or outlines).
    bool strokesItself(std::span<const QPointF> line, const QPen& pen) const;
    // Fills the stroke of the polyline `line` (closed: back to its first point) with `pen`.
    void strokeOutline(std::span<const QPointF> line, const QPen& pen, bool closed);
    // The silhouette as the painter fills it: its outline, down to the base at both ends.
    void silhouetteOutline(std::span<const QPointF> top, double startX, double endX, double base);
    // Whether dense outlines are filled by columns: into an image or outlines, through a transform
    // that keeps device columns upright and x rising.
    bool fillsByColumns() const;
    // Fills the silhouette (its outline in outline_, on the grid) or the stroke of `line` with
    // `pen` by columns; false, having filled nothing, where their x fall somewhere.
    bool fillSilhouetteByColumns(double base, const QColor& colour);
    bool strokeByColumns(std::span<const QPointF> line, const QPen& pen);
    // Fills the runs just made in `runs` (the scratch's, or kept in into_) in `argb`, or keeps them.
    void keepRuns(std::uint32_t argb, const ColumnRuns& runs);
    // Where a dense outline's runs are made: into_'s list, or the scratch's.
    std::vector<float>& runList();

    // The image's columns a shape's rows are filled over: [left, right), of `width`; `whole`:
    // the shape lies within them (and near enough the rows for a float), so its edges need no
    // clipping. [top, bottom): the rows filled (rowTop_, rowBottom_).
    struct Columns {
        int left = 0, right = 0, width = 0;
        bool whole = false;
        double top = 0.0, bottom = 0.0;
    };
    // Sets the rows up for a shape within `bounds` (rowTop_ … halfCells_, the cells and rows'
    // ends of `halves` shapes); false when it misses the image.
    bool setUpRows(const CoverageOutlines::Outline& bounds, int rowShift, int halves, Columns& c);
    // Adds the edges of the closed outlines of `points` to the cells.
    void addEdges(const Point* points, std::size_t n, std::span<const std::size_t> starts, const Columns& c);
    // Adds a blade's edges to each half's cells (its spine's to both alike).
    void addBladeEdges(const Point* points, const CoverageOutlines::Outline& blade, const Columns& c);
    // The same from its edges made ready (the blade within the image's columns).
    void addReadyBladeEdges(const CoverageOutlines::Edge* edges, const CoverageOutlines::Outline& blade);
    // Adds `count` edges made ready (of a shape within the image's columns) to the cells.
    void addReadyEdges(const CoverageOutlines::Edge* edges, std::size_t count);
    // Sums one row's cells (clearing them) and blends `argb` by the coverage into `dest`, its
    // first `visible` pixels (`limit` of them within the image's row).
    template <bool evenOdd, bool dense>
    void blendRow(float* row, std::uint32_t* dest, std::pair<int, int> touched, int visible, int limit,
                  std::uint32_t argb);
    // Where an edge's signed areas go: one shape's cells and rows' ends (a blade's second
    // half's follow the first's). `both`: the second half's as well, alike.
    struct Target {
        float* cells;
        std::pair<int, int>* ends;
    };
    Target target(int half);
    template <bool both>
    void addEdge(const Target& into, const Columns& c, const Point& a, const Point& b);
    template <bool both>
    void addLine(const Target& into, Point a, Point b);
    template <bool both>
    void accumulate(const Target& into, float ax, float ay, float bx, float by);
    // The rows of an edge (see CoverageOutlines::Edge) the shape's rows hold.
    template <bool both>
    void walkRows(const Target& into, float ax, float ay, float by, float dxdy, float dir, int rowFirst, int rowEnd);

    // What the sink hands on to the painter: the painter's own sink, or, working outlines out,
    // one that marks them incomplete.
    std::unique_ptr<ShapeSink> elsewhere_;
    ShapeSink& painter_;
    CoverageOutlines* into_ = nullptr;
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
    std::size_t halfCells_ = 0; // cells of one shape's rows (a blade's second half's follow the first's)
    // Device bounds of the pieces of a stroke left out of outline_ (none when empty).
    struct Bounds {
        double xMin = HUGE_VAL, xMax = -HUGE_VAL, yMin = HUGE_VAL, yMax = -HUGE_VAL;
    };
    Bounds leftOut_;
};

} // namespace sorv
