#include "canvas/painters/column_runs.h"

#include "canvas/painters/pixel_blend.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sorv {

namespace {

constexpr int kBlock = ColumnRuns::kColumnBlock;
// More columns than any picture has, with room for an outline running well off both sides.
constexpr double kMaxColumns = double(1 << 20);

// The columns the polyline's points span, `margin` more on each side, from `first`: false where
// x falls, isn't finite or spans too many.
bool columnsOf(std::span<const DevicePoint> points, double margin, int& first, std::uint32_t& columns)
{
    if (points.empty())
        return false;
    for (std::size_t i = 0; i < points.size(); ++i)
        if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y) || (i > 0 && points[i].x < points[i - 1].x))
            return false;
    const double left = std::floor(points.front().x - margin), right = std::floor(points.back().x + margin);
    if (!(right - left < kMaxColumns) || !(std::abs(left) < kMaxColumns))
        return false;
    first = int(left);
    const int spanned = int(right - left) + 1;
    columns = std::uint32_t((spanned + kBlock - 1) / kBlock * kBlock);
    return true;
}

// Calls piece(column, x0, y0, x1, y1) for each piece of the polyline within one column (columns
// counted from `first`), left to right: a segment crossing columns is cut where it crosses, a
// vertical one is one piece in its column.
template <typename Piece>
void eachPiece(std::span<const DevicePoint> line, int first, const Piece& piece)
{
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        const DevicePoint a = line[i], b = line[i + 1];
        int c = int(std::floor(a.x));
        if (!(b.x > a.x)) {
            piece(c - first, a.x, a.y, b.x, b.y);
            continue;
        }
        const double slope = (b.y - a.y) / (b.x - a.x);
        double x = a.x, y = a.y;
        while (x < b.x) {
            const double xEnd = std::min(double(c + 1), b.x);
            const double yEnd = xEnd == b.x ? b.y : a.y + (xEnd - a.x) * slope;
            piece(c - first, x, y, xEnd, yEnd);
            x = xEnd;
            y = yEnd;
            ++c;
        }
    }
}

// The list's arrays for `runs`, just appended to it.
struct Arrays {
    float *top, *bottom, *density, *blockTop, *blockBottom;
};

Arrays append(std::vector<float>& list, ColumnRuns& runs)
{
    const std::size_t n = runs.columns, blocks = n / kBlock;
    runs.offset = list.size();
    list.resize(list.size() + 3 * n + 2 * blocks, 0.0f);
    float* at = list.data() + runs.offset;
    return {at, at + n, at + 2 * n, at + 3 * n, at + 3 * n + blocks};
}

// Each block's rows and the outline's from its runs (an empty run, of no density, reaches none).
void measure(const Arrays& a, ColumnRuns& runs)
{
    constexpr float kNone = std::numeric_limits<float>::max();
    float top = kNone, bottom = -kNone;
    for (std::uint32_t b = 0; b < runs.columns / kBlock; ++b) {
        float blockTop = kNone, blockBottom = -kNone;
        for (std::uint32_t k = b * kBlock; k < (b + 1) * kBlock; ++k)
            if (a.density[k] > 0.0f) {
                blockTop = std::min(blockTop, a.top[k]);
                blockBottom = std::max(blockBottom, a.bottom[k]);
            }
        a.blockTop[b] = blockTop;
        a.blockBottom[b] = blockBottom;
        top = std::min(top, blockTop);
        bottom = std::max(bottom, blockBottom);
    }
    runs.top = top;
    runs.bottom = bottom;
}

} // namespace

bool appendSilhouetteRuns(std::span<const DevicePoint> outline, double base, std::vector<float>& list,
                          ColumnRuns& runs)
{
    if (!std::isfinite(base) || !columnsOf(outline, 0.0, runs.first, runs.columns))
        return false;
    const Arrays a = append(list, runs);
    // Each column's area between the outline and the base (held in its top until the runs are
    // made) and the share of its width the outline spans (in its bottom).
    float *area = a.top, *spanned = a.bottom;
    eachPiece(outline, runs.first, [&](int c, double x0, double y0, double x1, double y1) {
        area[c] += float((x1 - x0) * (base - 0.5 * (y0 + y1)));
        spanned[c] += float(x1 - x0);
    });
    for (std::uint32_t k = 0; k < runs.columns; ++k) {
        const double sum = area[k], width = spanned[k];
        area[k] = spanned[k] = 0.0f;
        if (!(width > 0.0) || sum == 0.0)
            continue;
        // From the mean height over the column to the base (above or below it).
        const double mean = base - sum / width;
        a.top[k] = float(std::min(mean, base));
        a.bottom[k] = float(std::max(mean, base));
        a.density[k] = float(std::min(width, 1.0));
    }
    measure(a, runs);
    return true;
}

bool appendStrokeRuns(std::span<const DevicePoint> line, RunPen pen, std::vector<float>& list, ColumnRuns& runs)
{
    const double sx = std::abs(pen.sx), sy = std::abs(pen.sy);
    // How far the pen reaches across columns from the line: half its width, on a steep line.
    const double across = 0.5 * pen.width * sx;
    if (!(pen.width > 0.0) || !(sx > 0.0 && sy > 0.0) || !std::isfinite(across + 0.5 * pen.width * sy) ||
        !columnsOf(line, across, runs.first, runs.columns))
        return false;
    const Arrays a = append(list, runs);
    // Each column's rows the stroke reaches, and the pen's area there (held in its density until
    // the runs are made). A piece of the line (dx, dy in device pixels) is (dx / sx, dy / sy)
    // long in the shape's units, where the pen is `width` wide: its area is spread evenly over
    // the columns its band reaches, as far either side as the pen's half width reaches across
    // (all of it on a vertical piece, none on a level one), with its rows.
    constexpr float kNone = std::numeric_limits<float>::max();
    std::fill(a.top, a.top + runs.columns, kNone);
    std::fill(a.bottom, a.bottom + runs.columns, -kNone);
    float* area = a.density;
    const int last = int(runs.columns) - 1;
    eachPiece(line, runs.first, [&](int, double x0, double y0, double x1, double y1) {
        // Not std::hypot, which guards against overflow a pixel's piece can't reach, at many times
        // the cost.
        const double dx = (x1 - x0) / sx, dy = (y1 - y0) / sy;
        const double length = std::sqrt(dx * dx + dy * dy);
        if (!(length > 0.0))
            return;
        const double piece = pen.width * length * sx * sy;
        const double reach = across * std::abs(dy) / length;
        const double from = x0 - reach - double(runs.first), to = x1 + reach - double(runs.first);
        const float top = float(std::min(y0, y1)), bottom = float(std::max(y0, y1));
        const int first = std::clamp(int(std::floor(from)), 0, last), end = std::clamp(int(std::floor(to)), 0, last);
        for (int c = first; c <= end; ++c) {
            const double share = to > from ? (std::min(to, double(c + 1)) - std::max(from, double(c))) / (to - from) : 1.0;
            if (!(share > 0.0))
                continue;
            a.top[c] = std::min(a.top[c], top);
            a.bottom[c] = std::max(a.bottom[c], bottom);
            area[c] += float(piece * share);
        }
    });
    // Up and down, the pen reaches half its width past the line (all of it on a level line).
    const double half = 0.5 * pen.width * sy;
    for (std::uint32_t k = 0; k < runs.columns; ++k) {
        const double covered = area[k];
        if (!(covered > 0.0)) {
            a.top[k] = a.bottom[k] = area[k] = 0.0f;
            continue;
        }
        const double from = double(a.top[k]) - half, to = double(a.bottom[k]) + half;
        a.top[k] = float(from);
        a.bottom[k] = float(to);
        a.density[k] = float(std::min(covered / (to - from), 1.0));
    }
    measure(a, runs);
    return true;
}

namespace {

// A pixel's coverage from its run, rounded as the exact fill rounds it.
inline std::uint32_t runCover(float top, float bottom, float density, float rowTop, float rowBottom)
{
    const float inside = std::max(std::min(rowBottom, bottom) - std::max(rowTop, top), 0.0f) * density;
    return std::uint32_t(std::min(inside * 256.0f, 255.0f));
}

} // namespace

void fillColumnRuns(const float* list, const ColumnRuns& runs, std::uint32_t argb, const PictureRows& into)
{
    const int rowsFirst = into.rowShift, rowsEnd = into.rowShift + into.height;
    const int columnFirst = std::max(runs.first, 0), columnEnd = std::min(runs.first + int(runs.columns), into.width);
    if (argb == 0 || columnFirst >= columnEnd || !(runs.top < float(rowsEnd) && runs.bottom > float(rowsFirst)))
        return;
    const std::size_t n = runs.columns, blocks = n / kBlock;
    const float* tops = list + runs.offset;
    const float *bottoms = tops + n, *densities = bottoms + n, *blockTops = densities + n,
                *blockBottoms = blockTops + blocks;
    const auto rowAt = [&](int y) {
        return reinterpret_cast<std::uint32_t*>(into.bits + std::ptrdiff_t(y - into.rowShift) * into.bytesPerLine);
    };
    const auto rowOf = [](float y) { return int(std::clamp(y, -1e9f, 1e9f)); };
#if defined(__SSE2__)
    const __m128i colour16 = widenedColour(argb);
    const __m128i solidColour = _mm_set1_epi32(int(argb)), solidKeep = _mm_set1_epi16(short((~argb) >> 24));
#endif
    // A block at a time, down the rows its runs reach within the image: each block's runs are
    // read once for all its rows.
    for (std::size_t b = 0; b < blocks; ++b) {
        const int yFirst = std::max(rowsFirst, rowOf(std::floor(blockTops[b])));
        const int yEnd = std::min(rowsEnd, rowOf(std::ceil(blockBottoms[b])));
        const int blockFirst = runs.first + int(b) * kBlock;
        const int from = std::max(blockFirst, columnFirst), to = std::min(blockFirst + kBlock, columnEnd);
        if (yFirst >= yEnd || from >= to)
            continue;
        const std::size_t k0 = std::size_t(from - runs.first);
#if defined(__SSE2__)
        if (to - from == kBlock) {
            // The whole block within the image: four columns at a time, as runCover does each.
            constexpr int kGroups = kBlock / 4;
            __m128 top[kGroups], bottom[kGroups], density[kGroups];
            // Where every run covers its whole pixel at full coverage: [solidFirst, solidEnd).
            __m128 highestTop = _mm_set1_ps(-std::numeric_limits<float>::max()),
                   lowestBottom = _mm_set1_ps(std::numeric_limits<float>::max());
            int full = 0xF;
            for (int g = 0; g < kGroups; ++g) {
                const std::size_t at = k0 + std::size_t(4 * g);
                top[g] = _mm_loadu_ps(tops + at);
                bottom[g] = _mm_loadu_ps(bottoms + at);
                density[g] = _mm_loadu_ps(densities + at);
                highestTop = _mm_max_ps(highestTop, top[g]);
                lowestBottom = _mm_min_ps(lowestBottom, bottom[g]);
                full &= _mm_movemask_ps(_mm_cmpge_ps(_mm_mul_ps(density[g], _mm_set1_ps(256.0f)), _mm_set1_ps(255.0f)));
            }
            highestTop = _mm_max_ps(highestTop, _mm_shuffle_ps(highestTop, highestTop, 0x4E));
            highestTop = _mm_max_ss(highestTop, _mm_shuffle_ps(highestTop, highestTop, 0xB1));
            lowestBottom = _mm_min_ps(lowestBottom, _mm_shuffle_ps(lowestBottom, lowestBottom, 0x4E));
            lowestBottom = _mm_min_ss(lowestBottom, _mm_shuffle_ps(lowestBottom, lowestBottom, 0xB1));
            int solidFirst = yEnd, solidEnd = yEnd;
            if (full == 0xF) {
                solidFirst = std::clamp(rowOf(std::ceil(_mm_cvtss_f32(highestTop))), yFirst, yEnd);
                solidEnd = std::clamp(rowOf(std::floor(_mm_cvtss_f32(lowestBottom))), solidFirst, yEnd);
            }
            const auto partialRow = [&](int y) {
                std::uint32_t* row = rowAt(y) + from;
                const __m128 rowTop = _mm_set1_ps(float(y)), rowBottom = _mm_set1_ps(float(y + 1));
                for (int g = 0; g < kGroups; ++g) {
                    const __m128 inside =
                        _mm_mul_ps(_mm_max_ps(_mm_sub_ps(_mm_min_ps(rowBottom, bottom[g]), _mm_max_ps(rowTop, top[g])),
                                              _mm_setzero_ps()),
                                   density[g]);
                    const __m128i cover =
                        _mm_cvttps_epi32(_mm_min_ps(_mm_mul_ps(inside, _mm_set1_ps(256.0f)), _mm_set1_ps(255.0f)));
                    const __m128i whole = _mm_cmpeq_epi32(cover, _mm_set1_epi32(255));
                    const int wholeMask = _mm_movemask_epi8(whole);
                    const int noneMask = _mm_movemask_epi8(_mm_cmpeq_epi32(cover, _mm_setzero_si128()));
                    if (wholeMask == 0xFFFF)
                        blendFourAlike(row + 4 * g, solidColour, solidKeep);
                    else if ((wholeMask | noneMask) == 0xFFFF && wholeMask != 0)
                        blendFourAlikeWhere(row + 4 * g, solidColour, solidKeep, whole); // a silhouette's side
                    else if (noneMask != 0xFFFF)
                        blendFour(row + 4 * g, cover, colour16);
                }
            };
            for (int y = yFirst; y < solidFirst; ++y)
                partialRow(y);
            for (int y = solidFirst; y < solidEnd; ++y) {
                std::uint32_t* row = rowAt(y) + from;
                for (int g = 0; g < kGroups; ++g)
                    blendFourAlike(row + 4 * g, solidColour, solidKeep);
            }
            for (int y = solidEnd; y < yEnd; ++y)
                partialRow(y);
            continue;
        }
#endif
        for (int y = yFirst; y < yEnd; ++y) {
            std::uint32_t* row = rowAt(y);
            const float rowTop = float(y), rowBottom = float(y + 1);
            for (int x = from; x < to; ++x) {
                const std::size_t k = std::size_t(x - runs.first);
                if (const std::uint32_t cover = runCover(tops[k], bottoms[k], densities[k], rowTop, rowBottom))
                    blendOne(row[x], argb, cover);
            }
        }
    }
}

} // namespace sorv
