// The wave thumbnail's shapes: bars, scales, section bands and seams, the play head, and lanes.

#include "screens/library/wave_thumb_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace sorv;
using Role = WaveThumbShape::Role;

namespace {

std::vector<WaveThumbShape> only(const std::vector<WaveThumbShape>& shapes, Role role)
{
    std::vector<WaveThumbShape> out;
    for (const auto& s : shapes)
        if (s.role == role)
            out.push_back(s);
    return out;
}

} // namespace

TEST(WaveThumb, Seams)
{
    struct Case {
        std::vector<double> sections;
        int n;
        std::vector<int> seams;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {{}, 10, {0, 10}},          {{0.5}, 10, {0, 5, 10}},      {{0.5, 0.5, 0.0}, 10, {0, 5, 10}},
        {{0.25}, 10, {0, 3, 10}}, // 2.5 rounds away from zero
        {{-1.0, 2.0}, 10, {0, 10}}, {{nan, 0.5}, 10, {0, 5, 10}}, {{1.0}, 10, {0, 10}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(waveThumbSeams(c.sections, c.n), c.seams);
}

TEST(WaveThumb, SingleRowBarsAndScale)
{
    // Nothing but the midline without bins.
    auto shapes = waveThumbShapes({}, 100, 40);
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(shapes[0].role, Role::midline);
    EXPECT_EQ(shapes[0].line, QLineF(0, 20, 100, 20));

    // [1, 0.5, 0]: the last bar is not drawn, the first reaches 0.46 h each way.
    WaveThumbInput in;
    in.bins = {1.0f, 0.5f, 0.0f};
    auto bars = only(waveThumbShapes(in, 90, 100), Role::unplayed);
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_DOUBLE_EQ(bars[0].rect.top(), 50 - 46);
    EXPECT_DOUBLE_EQ(bars[0].rect.height(), 92);
    EXPECT_DOUBLE_EQ(bars[0].rect.width(), 29.5);
    EXPECT_DOUBLE_EQ(bars[1].rect.x(), 30);

    // All quiet: the scale is 20, so 0.04 draws 0.46 h × 0.8 each way.
    in.bins = {0.04f, 0.0f};
    bars = only(waveThumbShapes(in, 10, 100), Role::unplayed);
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_NEAR(bars[0].rect.height() / 2, 0.46 * 100 * 0.8, 1e-4);
    // Very narrow bars keep 0.7 points.
    in.bins = std::vector<float>(1000, 1.0f);
    EXPECT_DOUBLE_EQ(only(waveThumbShapes(in, 100, 10), Role::unplayed)[0].rect.width(), 0.7);
}

TEST(WaveThumb, SectionsBandsSeamsAndHead)
{
    WaveThumbInput in;
    in.bins = {1, 1, 1, 1, 1, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f};
    in.sections = {0.5};
    auto shapes = waveThumbShapes(in, 100, 10);
    const auto bands = only(shapes, Role::band);
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_EQ(bands[0].rect, QRectF(50, 0, 50, 10));
    // One scale for the row: the quiet half stays small …
    EXPECT_NEAR(only(shapes, Role::unplayed)[5].rect.height(), 2 * 0.46 * 10 * 0.2, 1e-5);
    // … or each half to its own peak.
    in.normalizePerSection = true;
    EXPECT_NEAR(only(waveThumbShapes(in, 100, 10), Role::unplayed)[5].rect.height(), 2 * 0.46 * 10, 1e-4);
    EXPECT_TRUE(only(shapes, Role::seam).empty());
    in.showSeams = true;
    in.sections = {0.5, 1.5};
    const auto seams = only(waveThumbShapes(in, 100, 10), Role::seam);
    ASSERT_EQ(seams.size(), 2u);
    EXPECT_EQ(seams[1].line, QLineF(100, 0, 100, 10)); // the raw fraction, clamped

    // Progress 0.3 on 100 points: bars at x ≤ 30 are played, a head at 30.
    WaveThumbInput row;
    row.bins = std::vector<float>(10, 1.0f);
    row.progress = 0.3;
    shapes = waveThumbShapes(row, 100, 10);
    EXPECT_EQ(only(shapes, Role::played).size(), 4u);
    EXPECT_EQ(only(shapes, Role::unplayed).size(), 6u);
    ASSERT_EQ(only(shapes, Role::head).size(), 1u);
    EXPECT_EQ(only(shapes, Role::head)[0].line, QLineF(30, 0, 30, 10));
    for (double p : {0.0, -0.5, std::numeric_limits<double>::quiet_NaN()}) {
        row.progress = p;
        shapes = waveThumbShapes(row, 100, 10);
        EXPECT_TRUE(only(shapes, Role::played).empty());
        EXPECT_TRUE(only(shapes, Role::head).empty());
    }
    row.progress = 7;
    EXPECT_EQ(only(waveThumbShapes(row, 100, 10), Role::head)[0].line, QLineF(100, 0, 100, 10));
}

TEST(WaveThumb, Lanes)
{
    WaveThumbInput in;
    in.bins = {1.0f}; // ignored with lanes
    in.lanes = {{{1.0f, 0.0f}, 0.0, 0.5}, {{}, 0, 1}, {{0.5f}, 0.8, 0.2}};
    in.progress = 0.1;
    const auto shapes = waveThumbShapes(in, 100, 30);
    const auto played = only(shapes, Role::played), unplayed = only(shapes, Role::unplayed);
    // Lane 0: two bins over 50 points; the quiet bin still draws 0.8 points tall.
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].rect, QRectF(0, 5 - 0.42 * 10, 24.7, 2 * 0.42 * 10));
    ASSERT_EQ(unplayed.size(), 2u);
    EXPECT_DOUBLE_EQ(unplayed[0].rect.height(), 0.8);
    // Lane 2: starts at 80 and spans the 1-point minimum; the empty lane 1 draws nothing.
    EXPECT_DOUBLE_EQ(unplayed[1].rect.x(), 80);
    EXPECT_DOUBLE_EQ(unplayed[1].rect.width(), 0.7);
    EXPECT_DOUBLE_EQ(unplayed[1].rect.center().y(), 25);
    EXPECT_EQ(only(shapes, Role::head).size(), 1u);
    EXPECT_TRUE(only(shapes, Role::band).empty());
}
