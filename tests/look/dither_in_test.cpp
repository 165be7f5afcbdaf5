/*
 * Checks which cells of a 32 by 32 tile have arrived at a given time of the dithered reveal. The
 * generator and the cell ranks are pinned to exact values first, then the mask: elapsed time picks
 * a step, and a cell is in once its rank is below that step's threshold. Two outcomes must stay
 * apart throughout: an empty mask draws nothing, while no mask at all draws the whole.
 */
#include "look/qx_dither_in.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace sorv {
namespace {

using namespace QXDitherIn;

// Turns area back into a number of cells, which works because merged runs keep their area;
// overlapping rectangles would be counted twice.
int cellsIn(const std::vector<QRectF>& rects, double cell)
{
    double area = 0;
    for (const QRectF& r : rects)
        area += r.width() * r.height();
    return int(std::lround(area / (cell * cell)));
}

TEST(DitherIn, GeneratorAndOrderMatchTheirReferenceValues)
{
    Mulberry32 rng{24301};
    EXPECT_EQ(rng.next(), 0.7100320369936526);
    EXPECT_EQ(rng.next(), 0.286336648510769);
    EXPECT_EQ(rng.next(), 0.9519026265479624);

    const ArrivalOrder& order = arrivalOrder();
    EXPECT_EQ(order.thresholds, (std::array<int, 13>{0, 20, 76, 160, 265, 385, 512, 639, 759, 864, 948, 1004, 1024}));
    // Ranks are stored row by row: column 2, row 18 is entry 18 * 32 + 2 = 578.
    const auto rankOf = [&](int column, int row) { return order.rank[std::size_t(row * 32 + column)]; };
    EXPECT_EQ(rankOf(2, 18), 0);
    EXPECT_EQ(rankOf(2, 15), 1);
    EXPECT_EQ(rankOf(2, 17), 2);
    EXPECT_EQ(rankOf(0, 14), 3);
    EXPECT_EQ(rankOf(21, 6), 1023);
    EXPECT_EQ(rankOf(0, 0), 782);
    EXPECT_EQ(rankOf(31, 31), 923);
    std::array<bool, 1024> seen{};
    for (std::uint16_t r : order.rank)
        seen[r] = true;
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](bool b) { return b; })); // a permutation
}

TEST(DitherIn, MaskFollowsTheStepsOfTheReveal)
{
    const QRectF tile(0, 0, 64, 64); // one tile of 2-point cells
    struct Case {
        double elapsed;
        int cells; // -1: no mask (draw whole)
    };
    // A step lasts 0.03, so 0.18 is step 6 with threshold 512. The tile holds exactly 1024 cells,
    // so the count equals the threshold. Step 11 still lacks 20 cells; they appear when the mask
    // goes away at 0.36.
    const Case cases[] = {
        {-1.0, 0},    {0.0, 0},      {0.029, 0}, {0.03, 20}, {0.18, 512},
        {0.33, 1004}, {0.359, 1004}, {0.36, -1}, {5.0, -1},  {std::numeric_limits<double>::infinity(), -1},
    };
    for (const Case& c : cases) {
        const auto rects = revealRects(c.elapsed, tile, 2.0);
        if (c.cells < 0) {
            EXPECT_FALSE(rects.has_value()) << c.elapsed;
            EXPECT_FALSE(revealMask(c.elapsed, tile, 2.0).has_value());
        } else {
            ASSERT_TRUE(rects.has_value()) << c.elapsed;
            EXPECT_EQ(cellsIn(*rects, 2.0), c.cells) << c.elapsed;
        }
    }
}

TEST(DitherIn, DegenerateInputsGiveAnEmptyOrNoMask)
{
    const QRectF tile(0, 0, 64, 64);
    for (const auto& r : {revealRects(0.1, QRectF(0, 0, 0, 10), 2), revealRects(0.1, QRectF(0, 0, 10, -1), 2),
                          revealRects(0.1, tile, 0), revealRects(0.1, tile, 2, QPointF(NAN, 0))}) {
        ASSERT_TRUE(r.has_value());
        EXPECT_TRUE(r->empty());
    }
    // 4100 cells across is too many, and so is a cell 2e6 away from the origin: both give up the
    // mask and draw whole instead of drawing nothing.
    EXPECT_FALSE(revealRects(0.1, QRectF(0, 0, 4100, 4), 1).has_value());
    EXPECT_FALSE(revealRects(0.1, QRectF(2e6, 0, 4, 4), 1, QPointF(0, 0)).has_value());
    EXPECT_TRUE(revealRects(0.1, QRectF(2e6, 0, 4, 4), 1).has_value()); // anchored at its own corner
    const auto path = revealMask(0.0, tile, 2);
    ASSERT_TRUE(path.has_value());
    EXPECT_TRUE(path->isEmpty());
}

TEST(DitherIn, RunsMergeWithinRowsAndWrapAroundTheOrigin)
{
    const ArrivalOrder& order = arrivalOrder();
    const QRectF tile(0, 0, 32, 32);
    const auto rects = revealRects(0.33, tile, 1.0);
    ASSERT_TRUE(rects);
    int runs = 0;
    // Counts the starts of runs cell by cell. prev is reset on each row, so arrived cells at the
    // end of one row and the start of the next make two runs.
    for (int row = 0; row < 32; ++row) {
        bool prev = false;
        for (int col = 0; col < 32; ++col) {
            const bool arrived = order.rank[std::size_t(row * 32 + col)] < 1004;
            runs += arrived && !prev;
            prev = arrived;
        }
    }
    EXPECT_EQ(int(rects->size()), runs); // one rectangle per run, never one per cell
    for (const QRectF& r : *rects)
        EXPECT_EQ(r.height(), 1.0);

    // Cell (-1, -1) from the origin uses tile entry (31, 31), of rank 923: arrived at step 11
    // (threshold 1004), not yet at step 9 (threshold 864).
    const QPointF origin(10, 10);
    // (9 - 10) / 1 = -1 has to wrap to 31; the % operator alone would leave it at -1.
    const auto corner = revealRects(0.33, QRectF(9, 9, 1, 1), 1.0, origin);
    ASSERT_TRUE(corner);
    ASSERT_EQ(corner->size(), 1u);
    EXPECT_EQ(corner->front(), QRectF(9, 9, 1, 1));
    const auto early = revealRects(0.27, QRectF(9, 9, 1, 1), 1.0, origin); // step 9: threshold 864
    ASSERT_TRUE(early);
    EXPECT_TRUE(early->empty());
}

TEST(DitherIn, ArrivalEquality)
{
    EXPECT_EQ((Arrival{true, 0.0}), (Arrival{true, 0.0}));
    EXPECT_NE((Arrival{true, 0.0}), (Arrival{false, 0.0}));
    EXPECT_NE((Arrival{false, 1.0}), (Arrival{false, 2.0}));
}

} // namespace
} // namespace sorv
