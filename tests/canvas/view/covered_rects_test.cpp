// Rectangles cut at device pixels for the scene graph: the pieces tile the rectangle exactly, and
// each carries the share of its pixels the rectangle covers (what the painter's antialiasing
// gives a border pixel), on whole and fractional display scales.

#include "canvas/view/covered_rects.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sorv {
namespace {

struct CoverCase {
    const char* name;
    QRectF rect;
    double scale, originX;
    int pieces;
    // The opacity at a point (in item units) inside the rectangle's bounds.
    QPointF probe;
    double opacity;
};

TEST(CoveredRects, PiecesTileTheRectangleWithTheShareTheyCover)
{
    const CoverCase cases[] = {
        {"on whole pixels", QRectF(2, 3, 4, 5), 1.0, 0.0, 1, {3.5, 4.5}, 0.8},
        {"a line 1.5 wide at a quarter", QRectF(10.25, 0, 1.5, 20), 1.0, 0.0, 2, {10.5, 10.0}, 0.8 * 0.75},
        {"thinner than a pixel", QRectF(4.2, 0, 0.5, 10), 1.0, 0.0, 1, {4.5, 5.0}, 0.8 * 0.5},
        {"a corner pixel", QRectF(0.5, 0.5, 3, 3), 1.0, 0.0, 9, {0.75, 0.75}, 0.8 * 0.25},
        {"moved by the item's position", QRectF(100.25, 0, 1.5, 4), 1.0, -100.0, 2, {0.5, 2.0}, 0.8 * 0.75},
        {"at display scale 2 the grid is half a unit", QRectF(1.25, 0, 1.0, 4), 2.0, 0.0, 3, {1.3, 2.0}, 0.8 * 0.5},
    };
    for (const CoverCase& c : cases) {
        std::vector<CoveredRect> out;
        appendCoveredRect(c.rect, Rgba{0.2, 0.4, 0.6, 0.8}, c.scale, c.originX, out);
        EXPECT_EQ(int(out.size()), c.pieces) << c.name;
        double area = 0.0, weighted = 0.0;
        const QRectF moved = c.rect.translated(c.originX, 0.0);
        for (const CoveredRect& piece : out) {
            EXPECT_EQ(piece.colour.withOpacity(1.0), (Rgba{0.2, 0.4, 0.6, 1.0})) << c.name;
            // Every piece lies on whole device pixels.
            for (const double edge : {piece.rect.left(), piece.rect.right(), piece.rect.top(), piece.rect.bottom()})
                EXPECT_NEAR(edge * c.scale, std::round(edge * c.scale), 1e-9) << c.name;
            area += piece.rect.width() * piece.rect.height();
            weighted += piece.rect.width() * piece.rect.height() * piece.colour.opacity;
            if (piece.rect.contains(c.probe)) {
                EXPECT_NEAR(piece.colour.opacity, c.opacity, 1e-9) << c.name;
            }
        }
        // The colour spread over the pieces is the rectangle's own: nothing lost, nothing added.
        EXPECT_NEAR(weighted, 0.8 * moved.width() * moved.height(), 1e-9) << c.name;
        EXPECT_GE(area, moved.width() * moved.height() - 1e-9) << c.name;
    }
    std::vector<CoveredRect> none;
    appendCoveredRect(QRectF(1, 1, 0, 5), Rgba{}, 1.0, 0.0, none);
    appendCoveredRect(QRectF(NAN, 1, 2, 5), Rgba{}, 1.0, 0.0, none);
    EXPECT_TRUE(none.empty());
}

} // namespace
} // namespace sorv
