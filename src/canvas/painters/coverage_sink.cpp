#include "canvas/painters/coverage_sink.h"

#include "canvas/painters/pixel_blend.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sorv {

namespace {

// How far a flattened curve may stray from the true one, in device pixels.
constexpr double kFlatness = 0.1;
constexpr int kMaxCurveSteps = 64;
// Rows this far outside the image are near enough for a float's 1/256 pixel.
constexpr double kNear = 4096.0;

// A row's first and last touched cells before any edge reaches it: right of every cell, left of
// the first (a row left so blends nothing). Far enough from both ends of an int for the sums of
// four at a time to work from.
constexpr std::pair<int, int> kUntouched{1 << 30, -1};

// Rounded as std::round rounds (halves away from zero), without its library call: most of a
// shape's cost before its rows. Beyond 2^52 a double is whole already.
inline double onGrid(double v)
{
    const double s = v * 256.0;
    if (!(std::abs(s) < 4503599627370496.0))
        return s / 256.0;
    // Just under a half added away from zero, then truncated: exact, and no branch to guess on
    // fractions that come at random.
    return double(std::int64_t(s + std::copysign(0.49999999999999994, s))) / 256.0;
}

#if defined(__SSE2__)
// A row's cells from `x` on, four at a time up to `end`: summed, each cleared, folded to coverage
// as cover() does and blended as blendOne does. Where four cells hold nothing the coverage
// holds, and the whole run of such cells is blended at once. Moves `x` past what it did and
// returns the sum so far.
template <bool evenOdd>
[[gnu::always_inline]] inline float sumAndBlend4(float* row, std::uint32_t* dest, int& x, int end, std::uint32_t colour)
{
    const __m128 zero = _mm_setzero_ps();
    const __m128 sign = _mm_set1_ps(-0.0f);
    const __m128i zeroI = _mm_setzero_si128();
    const __m128i colour16 = widenedColour(colour);
    __m128 carry = zero;
    // The coverage of the last four cells done: the last of them holds on (taken out only where
    // it does, at a run of empty cells).
    __m128i lastCover = zeroI;
    while (x + 4 <= end) {
        const __m128 cells = _mm_loadu_ps(row + x);
        if (_mm_movemask_ps(_mm_cmpeq_ps(cells, zero)) == 0xF) {
            int runEnd = x + 4;
            while (runEnd + 4 <= end && _mm_movemask_ps(_mm_cmpeq_ps(_mm_loadu_ps(row + runEnd), zero)) == 0xF)
                runEnd += 4;
            if (const auto held = std::uint32_t(_mm_cvtsi128_si32(_mm_shuffle_epi32(lastCover, 0xFF))))
                blendRun(dest + x, runEnd - x, colour, held);
            x = runEnd;
            continue;
        }
        _mm_storeu_ps(row + x, zero);
        __m128 v = _mm_add_ps(cells, _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(cells), 4)));
        v = _mm_add_ps(v, _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(v), 8)));
        v = _mm_add_ps(v, carry);
        carry = _mm_shuffle_ps(v, v, 0xFF);
        __m128 c = _mm_andnot_ps(sign, v);
        // Folding leaves a coverage of at most one as it is (most are: a shape covers a pixel
        // twice only where it crosses itself).
        if (evenOdd && _mm_movemask_ps(_mm_cmpgt_ps(c, _mm_set1_ps(1.0f))) != 0) {
            c = _mm_sub_ps(
                c, _mm_mul_ps(_mm_set1_ps(2.0f), _mm_cvtepi32_ps(_mm_cvttps_epi32(_mm_mul_ps(c, _mm_set1_ps(0.5f))))));
            c = _mm_min_ps(c, _mm_sub_ps(_mm_set1_ps(2.0f), c));
        }
        const __m128i cover = _mm_cvttps_epi32(_mm_min_ps(_mm_mul_ps(c, _mm_set1_ps(256.0f)), _mm_set1_ps(255.0f)));
        lastCover = cover;
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(cover, zeroI)) == 0xFFFF) {
            x += 4; // nothing covered: the pixels stay as they are
            continue;
        }
        blendFour(dest + x, cover, colour16);
        x += 4;
    }
    return _mm_cvtss_f32(carry);
}

// `v`, which the compiler can't see through: a loop copying it stays a loop instead of becoming a
// call to memcpy, which costs many times the few cells of a row here.
[[gnu::always_inline]] inline __m128 unseen(__m128 v)
{
    asm("" : "+x"(v));
    return v;
}
#endif

// Widens a row's first and last touched cells to take in [from, to].
inline void touch(std::pair<int, int>& ends, int from, int to)
{
    ends.first = std::min(ends.first, from);
    ends.second = std::max(ends.second, to);
}

std::uint32_t premultiplied(const QColor& colour)
{
    return colour.rgba64().premultiplied().toArgb32();
}

// Coverage of a pixel from its accumulated signed area. Folded even-odd, an area covered twice
// is a hole, as in the painter's fill of these paths; otherwise (non-zero) it is covered once,
// as where the pieces of a stroke overlap.
template <bool evenOdd>
inline std::uint32_t cover(float area)
{
    float c = std::abs(area);
    if (c > 1.0f) [[unlikely]] {
        if constexpr (evenOdd) {
            c -= 2.0f * std::floor(c * 0.5f);
            if (c > 1.0f)
                c = 2.0f - c;
        } else {
            c = 1.0f;
        }
    }
    return std::uint32_t(std::min(int(c * 256.0f), 255));
}

// Where a sink working outlines out sends what it doesn't fill itself: nowhere, noting that the
// outlines then lack it.
class Incomplete final : public ShapeSink {
public:
    explicit Incomplete(bool& complete) : complete_(complete) {}
    void fill(const QPainterPath&, const QColor&) override { complete_ = false; }
    void fillSilhouette(std::span<const QPointF>, double, double, double, const QColor&) override { complete_ = false; }
    void strokeLine(std::span<const QPointF>, const QPen&) override { complete_ = false; }
    void fillDenseSilhouette(std::span<const QPointF>, double, double, double, const QColor&) override
    {
        complete_ = false;
    }
    void strokeDenseLine(std::span<const QPointF>, const QPen&) override { complete_ = false; }
    void fillLeaf(const LeafOutline&, const QColor&) override { complete_ = false; }
    void fillRibbon(std::span<const QPointF>, std::span<const QPointF>, const QColor&) override { complete_ = false; }
    void fillRect(const QRectF&, const QColor&) override { complete_ = false; }
    void fillEllipse(const QPointF&, double, double, const QColor&) override { complete_ = false; }
    void strokePolygon(std::span<const QPointF>, const QPen&) override { complete_ = false; }
    void strokeSegment(const QPointF&, const QPointF&, const QPen&) override { complete_ = false; }

private:
    bool& complete_;
};

} // namespace

CoverageSink::Scratch& CoverageSink::Scratch::ofThisThread()
{
    thread_local Scratch scratch;
    return scratch;
}

void CoverageOutlines::clear()
{
    points_.clear();
    columns_.clear();
    edgesUsed_ = 0;
    starts_.clear();
    outlines_.clear();
    complete_ = true;
}

CoverageSink::CoverageSink(const QTransform& toDevice, CoverageOutlines& into)
    : elsewhere_(std::make_unique<Incomplete>(into.complete_)), painter_(*elsewhere_), into_(&into),
      scratch_(own_)
{
    into.clear();
    toDevice_ = toDevice;
}

CoverageSink::CoverageSink(QPainter& p, Scratch* scratch)
    : elsewhere_(std::make_unique<PainterSink>(p)), painter_(*elsewhere_), scratch_(scratch ? *scratch : own_)
{
    QPaintDevice* device = p.device();
    if (!device || device->devType() != QInternal::Image)
        return;
    auto* image = static_cast<QImage*>(device);
    const QTransform t = p.deviceTransform();
    if (image->format() != QImage::Format_ARGB32_Premultiplied || p.hasClipping() ||
        p.compositionMode() != QPainter::CompositionMode_SourceOver || p.opacity() != 1.0 ||
        !p.testRenderHint(QPainter::Antialiasing) || t.type() > QTransform::TxShear)
        return;
    image_ = image;
    bits_ = image->bits();
    toDevice_ = t;
}

CoverageSink::Point CoverageSink::toDevice(const QPointF& p) const
{
    const QTransform& t = toDevice_;
    return {t.m11() * p.x() + t.m21() * p.y() + t.dx(), t.m12() * p.x() + t.m22() * p.y() + t.dy()};
}

void CoverageSink::addCubic(Point a, Point b, Point c, Point d)
{
    // A cubic strays at most ¾ of its largest second difference ÷ steps² from its chords.
    const double ddx = std::max(std::abs(a.x - 2 * b.x + c.x), std::abs(b.x - 2 * c.x + d.x));
    const double ddy = std::max(std::abs(a.y - 2 * b.y + c.y), std::abs(b.y - 2 * c.y + d.y));
    const double steps = std::ceil(std::sqrt(0.75 * std::hypot(ddx, ddy) / kFlatness));
    const int n = steps >= 1.0 ? int(std::min(steps, double(kMaxCurveSteps))) : 1;
    // The polynomial's coefficients: a + t(3(b − a)) + t²(3(a − 2b + c)) + t³(d − a + 3(b − c)).
    const double c1x = 3 * (b.x - a.x), c1y = 3 * (b.y - a.y);
    const double c2x = 3 * (a.x - 2 * b.x + c.x), c2y = 3 * (a.y - 2 * b.y + c.y);
    const double c3x = d.x - a.x + 3 * (b.x - c.x), c3y = d.y - a.y + 3 * (b.y - c.y);
    for (int k = 1; k < n; ++k) {
        const double t = double(k) / double(n);
        outline_.push_back({a.x + t * (c1x + t * (c2x + t * c3x)), a.y + t * (c1y + t * (c2y + t * c3y))});
    }
    outline_.push_back(d);
}

void CoverageSink::fillLeaf(const LeafOutline& leaf, const QColor& colour)
{
    if (!fillsItself()) {
        painter_.fillLeaf(leaf, colour);
        return;
    }
    outline_.clear();
    const Point base = toDevice(leaf.baseLeft);
    outline_.push_back(base);
    if (leaf.curved) {
        addCubic(base, toDevice(leaf.left1), toDevice(leaf.left2), toDevice(leaf.tip));
        addCubic(outline_.back(), toDevice(leaf.right2), toDevice(leaf.right1), toDevice(leaf.baseRight));
    } else {
        outline_.push_back(toDevice(leaf.baseRight));
        outline_.push_back(toDevice(leaf.tip));
    }
    fillOutline(colour);
}

void CoverageSink::fillRibbon(std::span<const QPointF> sideA, std::span<const QPointF> sideB, const QColor& colour)
{
    if (!fillsItself()) {
        painter_.fillRibbon(sideA, sideB, colour);
        return;
    }
    if (sideA.empty())
        return;
    outline_.clear();
    addRibbon(sideA, sideB);
    fillOutline(colour);
}

void CoverageSink::fillBlade(std::span<const QPointF> spine, std::span<const QPointF> sideA,
                             std::span<const QPointF> sideB, const QColor& colourA, const QColor& colourB)
{
    if (!fillsItself()) {
        painter_.fillBlade(spine, sideA, sideB, colourA, colourB);
        return;
    }
    const std::uint32_t argbA = premultiplied(colourA), argbB = premultiplied(colourB);
    if (argbA == 0 || argbB == 0 || spine.empty() || spine.size() + std::min(sideA.size(), sideB.size()) < 3) {
        // A half that fills nothing, or too few points for one: each half on its own.
        fillRibbon(spine, sideA, colourA);
        fillRibbon(spine, sideB, colourB);
        return;
    }
    // Both halves in one outline: the spine, then each side from the tip down.
    outline_.clear();
    addRibbon(spine, sideA);
    CoverageOutlines::Outline o;
    o.spine = spine.size();
    o.splitB = outline_.size();
    addRibbon({}, sideB);
    o.argb = argbA;
    o.argbB = argbB;
    o.count = outline_.size();
    if (gridOutline(o))
        keep(o);
    leftOut_ = {};
}

void CoverageSink::addRibbon(std::span<const QPointF> sideA, std::span<const QPointF> sideB)
{
    for (const QPointF& p : sideA)
        outline_.push_back(toDevice(p));
    for (std::size_t q = sideB.size(); q-- > 0;)
        outline_.push_back(toDevice(sideB[q]));
}

void CoverageSink::fillOutline(const QColor& colour, bool evenOdd, bool dense)
{
    const std::uint32_t argb = premultiplied(colour);
    CoverageOutlines::Outline o;
    o.argb = argb;
    o.evenOdd = evenOdd;
    o.dense = dense;
    o.count = outline_.size();
    if (outline_.size() >= 3 && argb != 0 && gridOutline(o))
        keep(o);
    starts_.clear();
    leftOut_ = {};
}

void CoverageSink::keep(CoverageOutlines::Outline& o)
{
    if (into_) {
        o.first = into_->points_.size();
        o.firstStart = into_->starts_.size();
        o.startCount = starts_.size();
        if (o.argbB != 0)
            readyBladeEdges(o);
        else if (o.dense)
            readyOutlineEdges(o);
        into_->points_.insert(into_->points_.end(), outline_.begin(), outline_.end());
        into_->starts_.insert(into_->starts_.end(), starts_.begin(), starts_.end());
        into_->outlines_.push_back(o);
    } else {
        rasterise(outline_.data(), nullptr, starts_, o, 0);
    }
}

bool CoverageSink::gridOutline(CoverageOutlines::Outline& bounds)
{
    // Points on a grid of 1/256 pixel: the strips of one picture then work out the same
    // numbers for a row, since their offsets in y are whole rows (each row's coverage is the
    // same whichever strip fills it).
    double xMin = HUGE_VAL, xMax = -HUGE_VAL, yMin = HUGE_VAL, yMax = -HUGE_VAL;
    for (Point& p : outline_) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return false; // nothing sensible to fill
        p = {onGrid(p.x), onGrid(p.y)};
        xMin = std::min(xMin, p.x);
        xMax = std::max(xMax, p.x);
        yMin = std::min(yMin, p.y);
        yMax = std::max(yMax, p.y);
    }
    if (leftOut_.xMin <= leftOut_.xMax) {
        xMin = std::min(xMin, onGrid(leftOut_.xMin));
        xMax = std::max(xMax, onGrid(leftOut_.xMax));
        yMin = std::min(yMin, onGrid(leftOut_.yMin));
        yMax = std::max(yMax, onGrid(leftOut_.yMax));
    }
    bounds.xMin = xMin;
    bounds.xMax = xMax;
    bounds.yMin = yMin;
    bounds.yMax = yMax;
    return true;
}

void CoverageSink::rasterise(const Point* points, const CoverageOutlines::Edge* edges,
                             std::span<const std::size_t> starts, const CoverageOutlines::Outline& o, int rowShift)
{
    if (o.argbB != 0)
        rasteriseBlade(points, edges, o, rowShift);
    else if (!o.dense && o.evenOdd)
        rasterise<true, false>(points, edges, o.count, starts, o, rowShift);
    else if (!o.dense)
        rasterise<false, false>(points, edges, o.count, starts, o, rowShift);
    else if (o.evenOdd)
        rasterise<true, true>(points, edges, o.count, starts, o, rowShift);
    else
        rasterise<false, true>(points, edges, o.count, starts, o, rowShift);
}

void CoverageSink::fillOutlines(const CoverageOutlines& outlines, int rowShift)
{
    if (!image_)
        return;
    const double top = double(rowShift), bottom = double(rowShift + image_->height());
    for (const CoverageOutlines::Outline& o : outlines.outlines_) {
        if (!(o.yMax > top && o.yMin < bottom))
            continue;
        if (o.byColumns) {
            fillColumnRuns(outlines.columns_.data(), o.runs, o.argb,
                           {bits_, image_->bytesPerLine(), image_->width(), image_->height(), rowShift});
            continue;
        }
        rasterise(outlines.points_.data() + o.first, outlines.edges_.data(),
                  std::span<const std::size_t>(outlines.starts_.data() + o.firstStart, o.startCount), o, rowShift);
    }
}

[[gnu::always_inline]] inline bool CoverageSink::setUpRows(const CoverageOutlines::Outline& bounds, int rowShift,
                                                           int halves, Columns& c)
{
    // The picture's rows [rowShift, rowShift + height) are the image's.
    const double xMin = bounds.xMin, xMax = bounds.xMax;
    const double yMin = bounds.yMin - double(rowShift), yMax = bounds.yMax - double(rowShift);
    const int width = image_->width(), height = image_->height();
    if (!(xMax > 0.0 && xMin < double(width) && yMax > 0.0 && yMin < double(height)))
        return false;
    c.left = int(std::max(std::floor(xMin), 0.0));
    c.right = int(std::min(std::ceil(xMax), double(width)));
    c.width = width;
    // Rows counted as the points count them (the picture's), the image's from rowShift on.
    rowTop_ = int(std::max(std::floor(yMin), 0.0)) + rowShift;
    rowBottom_ = int(std::min(std::ceil(yMax), double(height))) + rowShift;
    columns_ = c.right - c.left + 2;
    // Each row has room for four cells more, so that its cells can be summed four at a time
    // up to the last touched one without reaching into the next row.
    rowCells_ = columns_ + 4;
    // The buffer is all zeros between shapes: each cell is cleared as it is read. A blade's
    // second half has rows of its own after the first's.
    const std::size_t rows = std::size_t(rowBottom_ - rowTop_);
    halfCells_ = std::size_t(rowCells_) * rows;
    if (area_.size() < halfCells_ * std::size_t(halves))
        area_.resize(halfCells_ * std::size_t(halves), 0.0f);
    // The rows' ends are untouched between shapes, as the cells are zero: each is reset as its
    // row is blended.
    const std::size_t ends = rows * std::size_t(halves);
    if (touched_.size() < ends)
        touched_.resize(ends, kUntouched);
    // A shape within the image's columns (most are) needs no clipping: each edge skips the rows
    // outside the image by itself, exactly while its y stay near enough for a float.
    c.whole = xMin >= 0.0 && xMax <= double(width) && yMin > -kNear && yMax < double(height) + kNear;
    c.top = double(rowTop_);
    c.bottom = double(rowBottom_);
    return true;
}

CoverageSink::Target CoverageSink::target(int half)
{
    return {area_.data() + halfCells_ * std::size_t(half),
            touched_.data() + std::size_t(rowBottom_ - rowTop_) * std::size_t(half)};
}

template <bool both>
[[gnu::always_inline]] inline void CoverageSink::addEdge(const Target& into, const Columns& c, const Point& a,
                                                         const Point& b)
{
    // An edge wholly above or below the rows filled covers none of them (a strip holds a few rows
    // of a long outline's). Columns are counted from the shape's left one.
    if ((a.y <= c.top && b.y <= c.top) || (a.y >= c.bottom && b.y >= c.bottom))
        return;
    const double dx = double(c.left);
    const double ax = a.x - dx, bx = b.x - dx;
    // A shape reaching past the image's columns (a long outline zoomed in runs a little off both
    // sides) has most of its edges within them all the same: those need no clipping either.
    if (c.whole ||
        (std::min(ax, bx) >= 0.0 && std::max(ax, bx) <= double(c.right - c.left) &&
         std::min(a.y, b.y) >= c.top - kNear && std::max(a.y, b.y) <= c.bottom + kNear))
        accumulate<both>(into, float(ax), float(a.y), float(bx), float(b.y));
    else
        addLine<both>(into, {ax, a.y}, {bx, b.y});
}

void CoverageSink::addEdges(const Point* points, std::size_t n, std::span<const std::size_t> starts,
                            const Columns& columns)
{
    // A copy of its own, which no store to the cells can change: held in registers.
    const Columns c = columns;
    const Target into = target(0);
    // Each closed outline from its first point (starts; one from 0 when empty) to the next's,
    // closed back to it.
    for (std::size_t k = 0, count = std::max<std::size_t>(starts.size(), 1); k < count; ++k) {
        const std::size_t first = starts.empty() ? 0 : starts[k];
        const std::size_t end = k + 1 < starts.size() ? starts[k + 1] : n;
        for (std::size_t i = first; i < end; ++i)
            addEdge<false>(into, c, points[i], points[i + 1 < end ? i + 1 : first]);
    }
}

void CoverageSink::addBladeEdges(const Point* points, const CoverageOutlines::Outline& blade,
                                 const Columns& columns)
{
    const Columns c = columns; // as in addEdges
    // The spine's edges once, into both halves' cells; then each half's way back down its side
    // to the spine's root.
    const std::size_t spine = blade.spine;
    const Target halves[2] = {target(0), target(1)};
    for (std::size_t i = 0; i + 1 < spine; ++i)
        addEdge<true>(halves[0], c, points[i], points[i + 1]);
    const std::size_t sides[3] = {spine, blade.splitB, blade.count};
    for (int half = 0; half < 2; ++half) {
        const Target& into = halves[half];
        const Point* tip = &points[spine - 1];
        for (std::size_t i = sides[half]; i < sides[half + 1]; ++i) {
            addEdge<false>(into, c, *tip, points[i]);
            tip = &points[i];
        }
        addEdge<false>(into, c, *tip, points[0]);
    }
}

namespace {

// The edge from (ax, ay) to (bx, by) as the rows take it: from its top down, the direction it
// had (1 going down, -1 going up), its step in x a row and the rows it crosses; false for a level
// edge, which covers nothing.
[[gnu::always_inline]] inline bool readyEdge(float ax, float ay, float bx, float by, CoverageOutlines::Edge& e)
{
    if (ay == by)
        return false;
    float dir = 1.0f;
    if (ay > by) {
        std::swap(ax, bx);
        std::swap(ay, by);
        dir = -1.0f;
    }
    // The rows' y stay well within an int (see kNear), so truncation and a step do for floor and
    // ceil, without the library's longer ways.
    const int ayTrunc = int(ay), byTrunc = int(by);
    const int rowFirst = ayTrunc - (float(ayTrunc) > ay ? 1 : 0), rowEnd = byTrunc + (float(byTrunc) < by ? 1 : 0);
    e = {ax, ay, by, (bx - ax) / (by - ay), dir, rowFirst, rowEnd};
    return true;
}

// The edge from `a` to `b` made ready, its columns counted from `left`.
inline bool readyEdge(const CoverageOutlines::Point& a, const CoverageOutlines::Point& b, double left,
                      CoverageOutlines::Edge& e)
{
    return readyEdge(float(a.x - left), float(a.y), float(b.x - left), float(b.y), e);
}

} // namespace

CoverageOutlines::Edge* CoverageSink::edgeRoom(CoverageOutlines::Outline& o, std::size_t most)
{
    // Only for a shape whose columns start where every strip's do (none cut off at the
    // picture's left), with rows well within an int.
    o.ready = false;
    if (!(o.xMin >= 0.0 && std::abs(o.yMin) < 1e7 && std::abs(o.yMax) < 1e7))
        return nullptr;
    // The list only grows (frame after frame), so its edges aren't cleared each time:
    // edgesUsed_ of them are this frame's.
    std::vector<CoverageOutlines::Edge>& edges = into_->edges_;
    o.firstEdge = into_->edgesUsed_;
    if (edges.size() < o.firstEdge + most)
        edges.resize(std::max(2 * edges.size(), o.firstEdge + most));
    return edges.data() + o.firstEdge;
}

void CoverageSink::readyOutlineEdges(CoverageOutlines::Outline& o)
{
    // At most an edge from each point.
    CoverageOutlines::Edge* const first = edgeRoom(o, o.count);
    if (!first)
        return;
    const double left = std::floor(o.xMin);
    const Point* points = outline_.data();
    CoverageOutlines::Edge* e = first;
    // In addEdges's order, so that each cell sums the same numbers in the same order; a level
    // edge, which covers nothing there, is left out.
    for (std::size_t k = 0, count = std::max<std::size_t>(starts_.size(), 1); k < count; ++k) {
        const std::size_t begin = starts_.empty() ? 0 : starts_[k];
        const std::size_t end = k + 1 < starts_.size() ? starts_[k + 1] : o.count;
        for (std::size_t i = begin; i < end; ++i)
            e += readyEdge(points[i], points[i + 1 < end ? i + 1 : begin], left, *e);
    }
    o.edgesA = std::uint32_t(e - first);
    into_->edgesUsed_ = std::size_t(e - into_->edges_.data());
    o.ready = true;
}

void CoverageSink::readyBladeEdges(CoverageOutlines::Outline& blade)
{
    const Point* points = outline_.data();
    const std::size_t spine = blade.spine;
    // At most an edge from each point, and the spine's once more.
    CoverageOutlines::Edge* const first = edgeRoom(blade, blade.count + spine);
    if (!first)
        return;
    const double left = std::floor(blade.xMin);
    std::vector<CoverageOutlines::Edge>& edges = into_->edges_;
    CoverageOutlines::Edge* e = first;
    // In addBladeEdges's order, so that each cell sums the same numbers in the same order.
    for (std::size_t i = 0; i + 1 < spine; ++i)
        e += readyEdge(points[i], points[i + 1], left, *e);
    blade.spineEdges = std::uint32_t(e - first);
    const std::size_t sides[3] = {spine, blade.splitB, blade.count};
    std::uint32_t* counts[2] = {&blade.edgesA, &blade.edgesB};
    for (int half = 0; half < 2; ++half) {
        const CoverageOutlines::Edge* before = e;
        const Point* tip = &points[spine - 1];
        for (std::size_t i = sides[half]; i < sides[half + 1]; ++i) {
            e += readyEdge(*tip, points[i], left, *e);
            tip = &points[i];
        }
        e += readyEdge(*tip, points[0], left, *e);
        *counts[half] = std::uint32_t(e - before);
    }
    into_->edgesUsed_ = std::size_t(e - edges.data());
    blade.ready = true;
}

template <bool evenOdd, bool dense>
[[gnu::always_inline]] inline void CoverageSink::blendRow(float* row, std::uint32_t* dest, std::pair<int, int> touched,
                                                          int visible, int limit, std::uint32_t argb)
{
    const auto [lo, hi] = touched;
    // Left of the first touched cell nothing is covered, and the sum is back to nothing after
    // the last; between edges the coverage holds, so it is blended a run at a time.
    float sum = 0.0f;
    int x = lo;
#if defined(__SSE2__)
    // Four at a time may run past the shape's columns while it stays within the image's row:
    // the sum is back to nothing there, and a pixel blended at no coverage is kept. A dense
    // outline starts every row's sums at a fourth column, so that a pixel's sum is added up the
    // same way whatever lies left of it: a long outline then gives the same pixels whether or
    // not its points off the image are among them.
    if constexpr (dense)
        x = lo & ~3;
    // The last touched cell only brings the sum back to nothing (a row's cells add up to none):
    // it is left to the loop below, which clears it, rather than costing four more.
    sum = sumAndBlend4<evenOdd>(row, dest, x, std::min(x + ((hi - x + 3) & ~3), limit), argb);
#endif
    if (x == hi) {
        // Only the last touched cell left (most rows): as the loop below does it.
        sum += row[x];
        row[x] = 0.0f;
        if (const std::uint32_t covered = cover<evenOdd>(sum); covered && x < visible)
            blendOne(dest[x], argb, covered);
        return;
    }
    while (x <= hi) {
        sum += row[x];
        row[x] = 0.0f;
        int end = x + 1;
        while (end <= hi && row[end] == 0.0f)
            ++end;
        if (const std::uint32_t covered = cover<evenOdd>(sum); covered && x < visible) {
            if (end == x + 1)
                blendOne(dest[x], argb, covered);
            else
                blendRun(dest + x, std::min(end, visible) - x, argb, covered);
        }
        x = end;
    }
}

template <bool evenOdd, bool dense>
void CoverageSink::rasterise(const Point* points, const CoverageOutlines::Edge* edges, std::size_t n,
                             std::span<const std::size_t> starts, const CoverageOutlines::Outline& bounds,
                             int rowShift)
{
    Columns c;
    if (!setUpRows(bounds, rowShift, 1, c))
        return;
    // Made ready for a shape within the picture's columns, from its left one as here.
    if (edges && bounds.ready && c.whole)
        addReadyEdges(edges + bounds.firstEdge, bounds.edgesA);
    else
        addEdges(points, n, starts, c);
    // Held here, rows and pixels walked by pointer: the stores to the cells and pixels (vector
    // types, which may alias anything) could otherwise be taken to change the members, which
    // would then be read again for every row.
    const int visible = c.right - c.left, limit = c.width - c.left;
    const std::ptrdiff_t stride = image_->bytesPerLine() / std::ptrdiff_t(sizeof(std::uint32_t));
    const std::size_t rowCells = std::size_t(rowCells_);
    const std::uint32_t argb = bounds.argb;
    float* row = area_.data();
    std::pair<int, int>* ends = touched_.data();
    auto* dest =
        reinterpret_cast<std::uint32_t*>(bits_ + std::ptrdiff_t(rowTop_ - rowShift) * image_->bytesPerLine()) + c.left;
    for (int y = rowTop_, bottom = rowBottom_; y < bottom; ++y, row += rowCells, ++ends, dest += stride) {
        blendRow<evenOdd, dense>(row, dest, *ends, visible, limit, argb);
        *ends = kUntouched;
    }
}

void CoverageSink::rasteriseBlade(const Point* points, const CoverageOutlines::Edge* edges,
                                  const CoverageOutlines::Outline& blade, int rowShift)
{
    // Both halves' edges set up over the blade's rows and columns at once; then each row, the
    // first half's pixels blended and the second's over them, while the row is at hand.
    Columns c;
    if (!setUpRows(blade, rowShift, 2, c))
        return;
    // Made ready for a blade within the picture's columns, from its left one as here.
    if (edges && blade.ready && c.whole)
        addReadyBladeEdges(edges, blade);
    else
        addBladeEdges(points, blade, c);
    // Held here, as in rasterise.
    const int visible = c.right - c.left, limit = c.width - c.left;
    const std::ptrdiff_t stride = image_->bytesPerLine() / std::ptrdiff_t(sizeof(std::uint32_t));
    const std::size_t rowCells = std::size_t(rowCells_), rows = std::size_t(rowBottom_ - rowTop_);
    const std::size_t halfCells = halfCells_;
    const std::uint32_t argbA = blade.argb, argbB = blade.argbB;
    float* row = area_.data();
    std::pair<int, int>* ends = touched_.data();
    auto* dest =
        reinterpret_cast<std::uint32_t*>(bits_ + std::ptrdiff_t(rowTop_ - rowShift) * image_->bytesPerLine()) + c.left;
    for (std::size_t r = 0; r < rows; ++r, row += rowCells, ++ends, dest += stride) {
        blendRow<true, false>(row, dest, *ends, visible, limit, argbA);
        blendRow<true, false>(row + halfCells, dest, ends[rows], visible, limit, argbB);
        *ends = kUntouched;
        ends[rows] = kUntouched;
    }
}

template <bool both>
void CoverageSink::addLine(const Target& into, Point a, Point b)
{
    // Outside its columns [0, last] an edge counts only for how far it runs up or down: the
    // parts beyond either side are pressed onto it, which leaves every column inside exact.
    // Rows outside the shape's are skipped as the edge is summed, unless they lie too far for
    // a float: then only the part within them is kept.
    if (a.y == b.y)
        return;
    const double top = double(rowTop_), bottom = double(rowBottom_);
    double tFrom = 0.0, tTo = 1.0;
    if (std::min(a.y, b.y) < top - kNear || std::max(a.y, b.y) > bottom + kNear) {
        const double tTop = (top - a.y) / (b.y - a.y), tBottom = (bottom - a.y) / (b.y - a.y);
        tFrom = std::max(std::min(tTop, tBottom), 0.0);
        tTo = std::min(std::max(tTop, tBottom), 1.0);
        if (!(tTo > tFrom))
            return;
    }
    const double last = double(columns_ - 2);
    std::array<double, 4> ts{tFrom, tTo, tTo, tTo};
    int n = 1;
    if (a.x != b.x)
        for (const double side : {0.0, last}) {
            const double t = (side - a.x) / (b.x - a.x);
            if (t > tFrom && t < tTo)
                ts[std::size_t(n++)] = t;
        }
    if (n == 3 && ts[1] > ts[2])
        std::swap(ts[1], ts[2]);
    ts[std::size_t(n++)] = tTo;
    const auto at = [&](double t) {
        const Point p = t <= 0.0 ? a : t >= 1.0 ? b : Point{a.x + t * (b.x - a.x), a.y + onGrid(t * (b.y - a.y))};
        return Point{std::clamp(p.x, 0.0, last), p.y};
    };
    Point from = at(tFrom);
    for (int k = 1; k < n; ++k) {
        const Point to = at(ts[std::size_t(k)]);
        accumulate<both>(into, float(from.x), float(from.y), float(to.x), float(to.y));
        from = to;
    }
}

// Inlined into the shape's loop over its edges: most edges cross a row or two, and a call costs
// as much as a row.
template <bool both>
[[gnu::always_inline]] inline void CoverageSink::accumulate(const Target& into, float ax, float ay, float bx, float by)
{
    // Each row the edge crosses gets the signed area it leaves to its right in each cell, so
    // that a row's running sum is each pixel's covered area.
    CoverageOutlines::Edge e;
    if (readyEdge(ax, ay, bx, by, e))
        walkRows<both>(into, e.ax, e.ay, e.by, e.dxdy, e.dir, e.rowFirst, e.rowEnd);
}

template <bool both>
[[gnu::always_inline]] inline void CoverageSink::walkRows(const Target& into, float ax, float ay, float by, float dxdy,
                                                          float dir, int rowFirst, int rowEnd)
{
    const float last = float(columns_ - 2);
    // Held here, as the stores to the rows' ends below could otherwise be the members' own.
    const int top = rowTop_;
    const std::size_t rowCells = std::size_t(rowCells_);
    float* const cells = into.cells;
    std::pair<int, int>* const ends = into.ends;
    // An edge both halves of a blade share goes into each's cells alike.
    const std::size_t twin = both ? halfCells_ : 0;
    const std::ptrdiff_t twinRows = both ? std::ptrdiff_t(rowBottom_ - rowTop_) : 0;
    const auto add = [twin](float* at, float v) {
        *at += v;
        if constexpr (both)
            at[twin] += v;
        else
            (void)twin;
    };
    const int yFirst = std::max(rowFirst, top);
    const int yEnd = std::min(rowEnd, rowBottom_);
    // Where the edge enters and leaves each row, from its start (so a row's numbers don't depend
    // on the rows before it: where it leaves one row is worked out just as where it enters the
    // next); rounding must not carry x past the shape's columns.
    float x = std::clamp(ax + (std::max(float(yFirst), ay) - ay) * dxdy, 0.0f, last);
    // The row's top as a float, stepped (exactly: rows stay well within a float's whole numbers).
    float rowTop = float(yFirst);
    for (int y = yFirst; y < yEnd; ++y, rowTop += 1.0f) {
        float* row = cells + std::size_t(y - top) * rowCells;
        const float yIn = std::max(rowTop, ay), yOut = std::min(rowTop + 1.0f, by);
        const float dy = yOut - yIn;
        const float xNext = std::clamp(ax + (yOut - ay) * dxdy, 0.0f, last);
        const float d = dy * dir;
        const float x0 = std::min(x, xNext), x1 = std::max(x, xNext);
        // Both are ≥ 0: truncation is the floor.
        const int x0i = int(x0);
        const float x0Floor = float(x0i);
        auto& [lo, hi] = ends[y - top];
        lo = std::min(lo, x0i);
        if (x1 <= x0Floor + 1.0f) {
            // Within one cell (most rows of small shapes): what lies right of the edge's middle.
            hi = std::max(hi, x0i + 1);
            if constexpr (both)
                touch(ends[y - top + twinRows], x0i, x0i + 1);
            const float xm = 0.5f * (x + xNext) - x0Floor;
            add(row + x0i, d - d * xm);
            add(row + x0i + 1, d * xm);
        } else {
            // Across cells: a triangle in the first, equal steps between, the rest in the last.
            const int x1i = int(x1) + (float(int(x1)) < x1 ? 1 : 0);
            const float x1Ceil = float(x1i);
            hi = std::max(hi, x1i);
            if constexpr (both)
                touch(ends[y - top + twinRows], x0i, x1i);
            const float s = 1.0f / (x1 - x0);
            const float x0f = x0 - x0Floor;
            const float a0 = 0.5f * s * (1.0f - x0f) * (1.0f - x0f);
            const float x1f = x1 - x1Ceil + 1.0f;
            const float am = 0.5f * s * x1f * x1f;
            add(row + x0i, d * a0);
            if (x1i == x0i + 2) {
                add(row + x0i + 1, d * (1.0f - a0 - am));
            } else {
                const float a1 = s * (1.5f - x0f);
                add(row + x0i + 1, d * (a1 - a0));
                for (int xi = x0i + 2; xi < x1i - 1; ++xi)
                    add(row + xi, d * s);
                const float a2 = a1 + float(x1i - x0i - 3) * s;
                add(row + x1i - 1, d * (1.0f - a2 - am));
            }
            add(row + x1i, d * am);
        }
        x = xNext;
    }
}

void CoverageSink::addReadyEdges(const CoverageOutlines::Edge* edges, std::size_t count)
{
    const int top = rowTop_, bottom = rowBottom_;
    const Target into = target(0);
    // Edges wholly above or below the strip's rows are passed over, as in addEdge.
    for (const CoverageOutlines::Edge *e = edges, *end = edges + count; e < end; ++e)
        if (e->rowEnd > top && e->rowFirst < bottom)
            walkRows<false>(into, e->ax, e->ay, e->by, e->dxdy, e->dir, e->rowFirst, e->rowEnd);
}

void CoverageSink::addReadyBladeEdges(const CoverageOutlines::Edge* edges, const CoverageOutlines::Outline& blade)
{
    const int top = rowTop_, bottom = rowBottom_;
    const Target halves[2] = {target(0), target(1)};
    const CoverageOutlines::Edge* e = edges + blade.firstEdge;
    // Edges wholly above or below the strip's rows are passed over, as in addEdge. The spine's
    // come first, into the first half's cells; the second's, all zero until then, are then
    // copied from them: the same numbers as adding each to both, for less.
    for (const CoverageOutlines::Edge* end = e + blade.spineEdges; e < end; ++e)
        if (e->rowEnd > top && e->rowFirst < bottom)
            walkRows<false>(halves[0], e->ax, e->ay, e->by, e->dxdy, e->dir, e->rowFirst, e->rowEnd);
    const std::size_t rowCells = std::size_t(rowCells_);
    const float* from = halves[0].cells;
    float* to = halves[1].cells;
    for (int r = 0, rows = bottom - top; r < rows; ++r, from += rowCells, to += rowCells) {
        const auto [lo, hi] = halves[0].ends[r];
        if (lo > hi)
            continue;
        halves[1].ends[r] = {lo, hi};
#if defined(__SSE2__)
        // Four at a time (a row has room for them past its last touched cell, which holds zeros
        // in both halves): a few cells, not worth a call to memcpy.
        for (int x = lo; x <= hi; x += 4)
            _mm_storeu_ps(to + x, unseen(_mm_loadu_ps(from + x)));
#else
        std::copy(from + lo, from + hi + 1, to + lo);
#endif
    }
    for (int half = 0; half < 2; ++half) {
        const Target& into = halves[half];
        for (const CoverageOutlines::Edge* end = e + (half == 0 ? blade.edgesA : blade.edgesB); e < end; ++e)
            if (e->rowEnd > top && e->rowFirst < bottom)
                walkRows<false>(into, e->ax, e->ay, e->by, e->dxdy, e->dir, e->rowFirst, e->rowEnd);
    }
}

void CoverageSink::fill(const QPainterPath& area, const QColor& colour)
{
    if (!fillsItself()) {
        painter_.fill(area, colour);
        return;
    }
    // Each subpath from its move, closed back to it as the painter closes what it fills; a
    // curve flattened as a leaf's is.
    outline_.clear();
    starts_.clear();
    for (int i = 0, n = area.elementCount(); i < n; ++i) {
        const QPainterPath::Element& e = area.elementAt(i);
        if (e.isMoveTo() || outline_.empty()) {
            starts_.push_back(outline_.size());
            outline_.push_back(toDevice(e));
        } else if (e.isCurveTo() && i + 2 < n) {
            addCubic(outline_.back(), toDevice(e), toDevice(area.elementAt(i + 1)), toDevice(area.elementAt(i + 2)));
            i += 2;
        } else {
            outline_.push_back(toDevice(e));
        }
    }
    fillOutline(colour, area.fillRule() == Qt::OddEvenFill);
}

void CoverageSink::fillSilhouette(std::span<const QPointF> top, double startX, double endX, double base,
                                  const QColor& colour)
{
    if (!fillsItself()) {
        painter_.fillSilhouette(top, startX, endX, base, colour);
        return;
    }
    if (top.empty())
        return;
    // Filled as a dense outline's shape: a strip walks only the edges' rows it holds, where the
    // painter would rasterise the whole outline for every strip.
    silhouetteOutline(top, startX, endX, base);
    fillOutline(colour, true, true);
}

void CoverageSink::strokeLine(std::span<const QPointF> line, const QPen& pen)
{
    if (!strokesItself(line, pen)) {
        painter_.strokeLine(line, pen);
        return;
    }
    strokeOutline(line, pen, false);
}

void CoverageSink::silhouetteOutline(std::span<const QPointF> top, double startX, double endX, double base)
{
    outline_.clear();
    outline_.push_back(toDevice(QPointF(startX, base)));
    for (const QPointF& p : top)
        outline_.push_back(toDevice(p));
    outline_.push_back(toDevice(QPointF(endX, base)));
}

void CoverageSink::fillDenseSilhouette(std::span<const QPointF> top, double startX, double endX, double base,
                                       const QColor& colour)
{
    if (!fillsItself() || top.empty() || !fillsByColumns()) {
        fillSilhouette(top, startX, endX, base, colour);
        return;
    }
    silhouetteOutline(top, startX, endX, base);
    if (!fillSilhouetteByColumns(toDevice(QPointF(startX, base)).y, colour))
        fillOutline(colour, true, true);
}

void CoverageSink::strokeDenseLine(std::span<const QPointF> line, const QPen& pen)
{
    if (!strokesItself(line, pen)) {
        painter_.strokeLine(line, pen);
        return;
    }
    if (!fillsByColumns() || !strokeByColumns(line, pen))
        strokeOutline(line, pen, false);
}

bool CoverageSink::fillsByColumns() const
{
    const QTransform& t = toDevice_;
    return fillsItself() && t.type() <= QTransform::TxScale && t.m11() > 0.0;
}

std::vector<float>& CoverageSink::runList()
{
    return into_ ? into_->columns_ : scratch_.columns;
}

bool CoverageSink::fillSilhouetteByColumns(double base, const QColor& colour)
{
    // On the grid, as every outline: equal shapes give equal runs (the calm cache's key).
    CoverageOutlines::Outline bounds;
    const std::uint32_t argb = premultiplied(colour);
    if (!gridOutline(bounds) || argb == 0)
        return true; // nothing sensible, or nothing, to fill
    ColumnRuns runs;
    if (!appendSilhouetteRuns(outline_, onGrid(base), runList(), runs))
        return false;
    keepRuns(argb, runs);
    return true;
}

bool CoverageSink::strokeByColumns(std::span<const QPointF> line, const QPen& pen)
{
    const std::uint32_t argb = premultiplied(pen.color());
    if (argb == 0)
        return true;
    // The line from its first point to its last of segments of some length (repeated points at
    // its ends stroke nothing more), square caps lengthening both by half the pen, as the
    // painter's stroker does.
    const auto same = [](QPointF a, QPointF b) { return a.x() == b.x() && a.y() == b.y(); };
    std::size_t first = 0, last = line.size() - 1;
    while (first < last && same(line[first], line[first + 1]))
        ++first;
    while (last > first && same(line[last], line[last - 1]))
        --last;
    if (first == last)
        return true; // a point: no stroke
    const double half = 0.5 * pen.widthF();
    const auto lengthened = [&](QPointF end, QPointF next) {
        const QPointF d = end - next;
        return end + d * (half / std::hypot(d.x(), d.y()));
    };
    const bool square = pen.capStyle() == Qt::SquareCap;
    outline_.clear();
    for (std::size_t i = first; i <= last; ++i)
        outline_.push_back(toDevice(i == first && square ? lengthened(line[first], line[first + 1])
                                        : i == last && square ? lengthened(line[last], line[last - 1])
                                                              : line[i]));
    CoverageOutlines::Outline bounds;
    if (!gridOutline(bounds))
        return true;
    ColumnRuns runs;
    if (!appendStrokeRuns(outline_, {pen.widthF(), toDevice_.m11(), toDevice_.m22()}, runList(), runs))
        return false;
    keepRuns(argb, runs);
    return true;
}

void CoverageSink::keepRuns(std::uint32_t argb, const ColumnRuns& runs)
{
    if (!into_) {
        fillColumnRuns(scratch_.columns.data(), runs, argb,
                       {bits_, image_->bytesPerLine(), image_->width(), image_->height(), 0});
        scratch_.columns.clear();
        return;
    }
    CoverageOutlines::Outline o;
    o.argb = argb;
    o.byColumns = true;
    o.runs = runs;
    o.first = into_->points_.size();
    o.firstStart = into_->starts_.size();
    o.xMin = double(runs.first);
    o.xMax = double(runs.first) + double(runs.columns);
    o.yMin = double(runs.top);
    o.yMax = double(runs.bottom);
    into_->outlines_.push_back(o);
}

void CoverageSink::strokeDenseOutline(std::span<const QPointF> outline, const QPen& pen)
{
    if (!strokesItself(outline, pen)) {
        painter_.strokePolygon(outline, pen);
        return;
    }
    strokeOutline(outline, pen, true);
}

bool CoverageSink::strokesItself(std::span<const QPointF> line, const QPen& pen) const
{
    return fillsItself() && line.size() >= 2 && pen.style() == Qt::SolidLine && !pen.isCosmetic() &&
        pen.widthF() > 0.0 && pen.joinStyle() == Qt::BevelJoin &&
        (pen.capStyle() == Qt::SquareCap || pen.capStyle() == Qt::FlatCap) && pen.brush().style() == Qt::SolidPattern;
}

void CoverageSink::strokeOutline(std::span<const QPointF> line, const QPen& pen, bool closed)
{
    // The stroke as the painter's stroker builds it (a square-capped, bevel-joined, solid pen in
    // the shapes' own units), as one area: up one side of the line, offset by half the pen, and
    // back down the other, filled non-zero. It winds as the quad along each segment and the
    // bevel over each corner's outer side would together, all turned the same way, their shared
    // sides cancelling: where any of them lies, and where they overlap covered once. On a
    // corner's inner side the outline runs through the corner's point, as the quads' own ends
    // would and as the painter's stroker does. A closed outline runs on from its last point back
    // to its first and is joined there, with no caps. Repeated points are passed over: the
    // segments either side are joined.
    const double half = 0.5 * pen.widthF();
    outline_.clear();
    starts_.clear();
    std::vector<Point>& back = scratch_.back;
    // A segment whose stroke lies wholly above or below the image's rows (a strip's few rows of a
    // long outline) adds nothing: its quad, its caps and its joins all lie within half a pen × √2
    // of its ends (a square cap's corner; `beyond` is half a pen through the transform plus two
    // rows, which holds the √2 for any pen under 9 device pixels), so the run of segments it ends
    // is closed across its quad's end instead. Its corners still count for the shape's bounds, so
    // the rows are summed from the same column as with every segment.
    const QTransform& t = toDevice_;
    const double beyond =
        half * std::sqrt(t.m11() * t.m11() + t.m12() * t.m12() + t.m21() * t.m21() + t.m22() * t.m22()) + 2.0;
    // Outlines worked out for any strip keep every segment.
    const double rows = image_ ? double(image_->height()) : 0.0;
    const auto rowOf = [&t](const QPointF& p) { return t.m12() * p.x() + t.m22() * p.y() + t.dy(); };
    const auto outside = [&](const QPointF& a, const QPointF& b) {
        if (!image_)
            return false;
        const double ya = rowOf(a), yb = rowOf(b);
        return (ya < -beyond && yb < -beyond) || (ya > rows + beyond && yb > rows + beyond);
    };
    const auto leaveOut = [&](const QPointF& c) {
        const Point p = toDevice(c);
        leftOut_.xMin = std::min(leftOut_.xMin, p.x);
        leftOut_.xMax = std::max(leftOut_.xMax, p.x);
        leftOut_.yMin = std::min(leftOut_.yMin, p.y);
        leftOut_.yMax = std::max(leftOut_.yMax, p.y);
    };
    const std::size_t count = line.size();
    const std::size_t segments = closed ? count : count - 1;
    const auto from = [&](std::size_t i) { return line[i]; };
    const auto to = [&](std::size_t i) { return line[i + 1 < count ? i + 1 : 0]; };
    const auto length = [&](std::size_t i) {
        const QPointF d = to(i) - from(i);
        return std::hypot(d.x(), d.y());
    };
    // A closed outline with a segment left out is walked from the segment after it, so that no
    // run of segments goes on across its first point.
    std::size_t first = 0;
    bool wholeLoop = closed;
    if (closed && image_)
        for (std::size_t i = 0; i < segments && wholeLoop; ++i)
            if (length(i) > 0.0 && outside(from(i), to(i))) {
                first = i + 1;
                wholeLoop = false;
            }
    // An open line's square caps lengthen its first and last segments of non-zero length.
    const bool square = !closed && pen.capStyle() == Qt::SquareCap;
    std::size_t lastReal = segments;
    if (square)
        for (std::size_t i = segments; i-- > 0;)
            if (length(i) > 0.0) {
                lastReal = i;
                break;
            }
    // The run of segments being stroked: its first side in outline_, its second (in the line's
    // order) in `back`, appended reversed when the run ends.
    bool inRun = false, any = false;
    QPointF runStart, runNormal, lastNormal;
    const auto endRun = [&] {
        outline_.insert(outline_.end(), back.rbegin(), back.rend());
        back.clear();
        inRun = false;
    };
    for (std::size_t k = 0; k < segments; ++k) {
        const std::size_t i = (first + k) % segments;
        QPointF a = from(i), b = to(i);
        const QPointF d = b - a;
        const double len = std::hypot(d.x(), d.y());
        if (!(len > 0.0))
            continue;
        const QPointF u = d / len;
        const QPointF n(-u.y() * half, u.x() * half);
        const bool shown = !outside(a, b);
        if (square && !any)
            a -= u * half;
        if (square && i == lastReal)
            b += u * half;
        any = true;
        if (!shown) {
            if (inRun)
                endRun();
            for (const QPointF& c : {a + n, b + n, b - n, a - n})
                leaveOut(c);
            continue;
        }
        if (!inRun) {
            starts_.push_back(outline_.size());
            runStart = a;
            runNormal = n;
            outline_.push_back(toDevice(a + n));
            back.push_back(toDevice(a - n));
        } else {
            // The corner at a: the bevel on its outer side, straight from the last quad's end to
            // this one's start; on the inner side through the corner's point.
            const double turn = lastNormal.x() * n.y() - lastNormal.y() * n.x();
            if (turn > 0.0)
                outline_.push_back(toDevice(a));
            if (turn < 0.0)
                back.push_back(toDevice(a));
            outline_.push_back(toDevice(a + n));
            back.push_back(toDevice(a - n));
        }
        outline_.push_back(toDevice(b + n));
        back.push_back(toDevice(b - n));
        inRun = true;
        lastNormal = n;
    }
    if (inRun && wholeLoop) {
        // Every segment stroked: the corner where the outline closes, between its last segment
        // and its first (the points between them, if any, all the same). Each side is then a
        // closed outline of its own.
        const double turn = lastNormal.x() * runNormal.y() - lastNormal.y() * runNormal.x();
        if (turn > 0.0)
            outline_.push_back(toDevice(runStart));
        if (turn < 0.0)
            back.push_back(toDevice(runStart));
        starts_.push_back(outline_.size());
    }
    if (inRun)
        endRun();
    fillOutline(pen.color(), false, true);
}

void CoverageSink::fillRect(const QRectF& r, const QColor& colour)
{
    painter_.fillRect(r, colour);
}

void CoverageSink::fillEllipse(const QPointF& centre, double rx, double ry, const QColor& colour)
{
    painter_.fillEllipse(centre, rx, ry, colour);
}

void CoverageSink::strokePolygon(std::span<const QPointF> points, const QPen& pen)
{
    painter_.strokePolygon(points, pen);
}

void CoverageSink::strokeSegment(const QPointF& a, const QPointF& b, const QPen& pen)
{
    painter_.strokeSegment(a, b, pen);
}

bool CoverageSink::reaches(const QRectF& area) const
{
    return painter_.reaches(area);
}

} // namespace sorv
