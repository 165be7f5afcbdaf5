/*
 * Checks how takes are given rows, how rows become heights and positions, and how both turn into
 * an ordered, coloured draw list. The steps run in that order: the row layout supplies the row
 * count, the metrics turn it into pixels, and the draw list takes both along with the state. The
 * small helpers around them, for wetness, opacity, ordering and column peaks, are checked
 * directly. Nothing is painted, so a failure here points at the arithmetic and not at a painter.
 */
#include "canvas/painters/canvas_render.h"
#include "canvas/painters/row_layout.h"
#include "look/palette.h"
#include "store/model/stroke_peaks.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sorv {
namespace {

WaveformLayer span(std::int64_t start, std::int64_t length, int strokes = 4)
{
    WaveformLayer l;
    l.startSample = start;
    l.lengthSamples = length;
    l.sampleRate = 48000;
    l.strokes = std::vector<WaveformStroke>(std::size_t(strokes), WaveformStroke{0.5f});
    return l;
}

TEST(RowLayout, OverlappingTakesStackAndTouchingTakesShareARow)
{
    WaveformLayer pinned = span(0, 100);
    pinned.explicitY = 0.3;
    // Takes go to the lowest free row: 0–100 takes row 0, 50–150 overlaps it and takes row 1, and
    // 100–150 fits row 0 again. The pinned take uses no row, and 60–70 meets both rows and opens
    // row 2.
    const std::vector<WaveformLayer> layers = {span(0, 100), span(50, 100), span(100, 50), pinned, span(60, 10)};
    const RowLayout r = rowLayout(layers, nullptr, false);
    ASSERT_EQ(r.assignments.size(), 5u);
    EXPECT_EQ(r.assignments[0].row, 0);
    EXPECT_EQ(r.assignments[1].row, 1);
    EXPECT_EQ(r.assignments[2].row, 0); // starts exactly where the first ends
    EXPECT_TRUE(r.assignments[3].explicitPosition);
    EXPECT_EQ(r.assignments[4].row, 2);
    EXPECT_FALSE(r.liveRow);
    EXPECT_EQ(r.rowCount, 3);

    const WaveformLayer live = span(0, 10);
    // The live take gets a new row of its own, although row 1 is free from 0 to 10.
    EXPECT_EQ(rowLayout(layers, &live, false).liveRow, 3);
    EXPECT_EQ(rowLayout(layers, &live, false).rowCount, 4);
    // A live take with its own position needs no row, so the count stays at 3.
    EXPECT_FALSE(rowLayout(layers, &live, true).liveRow);
    EXPECT_EQ(rowLayout(layers, &live, true).rowCount, 3);
    // An empty canvas still counts one row.
    EXPECT_EQ(rowLayout({}, nullptr, false).rowCount, 1);
}

TEST(RowLayout, MetricsCentreTheRows)
{
    // A single row reaches the cap of 600 / 6 = 100 and sits in the middle.
    const RowMetrics one = rowHeight(1, 600, 1.0 / 3.0, 0.25, 1.0 / 6.0);
    EXPECT_DOUBLE_EQ(one.amplitude, 100.0);
    EXPECT_DOUBLE_EQ(one.firstRowY, 300.0);
    const RowMetrics two = rowHeight(2, 600, 1.0 / 3.0, 0.25, 1.0 / 6.0);
    // Two rows share the height, at 600 / 6.75 = 88.9 each, which is below the cap. The first row
    // lies half a step below the centre and the second half a step above it.
    EXPECT_NEAR(two.amplitude, 600 / 6.75, 1e-9);
    EXPECT_NEAR(two.firstRowY - two.step / 2, 300.0, 1e-9);
}

TEST(CanvasHelpers, WetnessAlphaAndKeys)
{
    BrushWaveformState s;
    // One stroke is dated a whole span before createdAt.
    EXPECT_DOUBLE_EQ(s.strokeWetness(0, 1, 100.0, 100.0 - 2.0, 2.0), 1.0);
    // The stroke is dated 98, so at 100 it is 2 s into a drying time of 4 s: (1 - 0.5)³ = 0.125.
    EXPECT_DOUBLE_EQ(s.strokeWetness(0, 1, 100.0, 100.0, 2.0), std::pow(1.0 - 2.0 / 4.0, 3));
    EXPECT_DOUBLE_EQ(s.strokeWetness(9, 10, 100.0, 104.0, 2.0), 0.0);
    // With no drying time strokes are dry at once, even at a moment before the layer was made.
    s.dryingDuration = 0;
    EXPECT_EQ(s.strokeWetness(0, 10, 100.0, 99.0, 2.0), 0.0);

    const BrushWaveformState d;
    // The first layer has its own opacity. Later ones start at 0.3 and gain 0.06 each, so layer 5
    // has 0.54, and layer 6 would have 0.6 but stops at 0.55.
    const std::pair<int, double> alphas[] = {{0, 0.68}, {1, 0.3}, {2, 0.36}, {5, 0.54}, {6, 0.55}, {40, 0.55}};
    for (const auto& [k, a] : alphas)
        EXPECT_NEAR(d.layerAlpha(k, 0.0), a, 1e-12) << k;
    EXPECT_NEAR(d.layerAlpha(1, 1.0), 0.85, 1e-12);

    // Item 3 has key 0, items 1 and 4 have key 1, and items 0 and 2 have key 3. Items with equal
    // keys keep their order.
    EXPECT_EQ(indicesByKey(0, 5, {3, 1, 3, 0, 1}), (std::vector<int>{3, 1, 4, 0, 2}));
    // No strokes gives a small floor, not zero. The cast matters because 0.05f and 0.05 differ as
    // doubles.
    EXPECT_EQ(strokePeak({}), double(0.05f));
    EXPECT_EQ(strokePeak({{0.2f}, {0.7f}}), double(0.7f));
}

TEST(CanvasHelpers, ColumnPeaksKeepTheHighest)
{
    std::vector<float> peaks(10, 0.0f);
    // Sample 300 of 1000 falls in column 3 of 10.
    WaveformLayer one = span(300, 100, 1);
    one.strokes = {{0.4f}};
    accumulateColumnPeaks(one, 10, peaks, 1000);
    EXPECT_EQ(peaks[3], 0.4f); // the layer's start column
    one.strokes = {{0.3f}};
    accumulateColumnPeaks(one, 10, peaks, 1000);
    EXPECT_EQ(peaks[3], 0.4f);
    accumulateColumnPeaks(one, 10, peaks, 0); // refused, not a crash
    // The vector holds 10 columns, so a call for 20 is refused too, and the other nine columns
    // stay at zero.
    accumulateColumnPeaks(one, 20, peaks, 1000);
    EXPECT_EQ(std::count(peaks.begin(), peaks.end(), 0.0f), 9);
}

TEST(DrawList, ColoursFollowTheCycleAndTheLiveTakeWearsTheNext)
{
    BrushWaveformState s;
    s.width = 400;
    s.height = 300;
    s.style = WaveformStyle::watercolor;
    s.baseColor = Rgba::rgb(0.1, 0.2, 0.3);
    for (int i = 0; i < 7; ++i)
        s.layers.push_back(span(i * 1000, 500));
    // An explicit colour replaces the cycle's but still uses up its place: layer 5 gets pal[4] as
    // if layer 3 had taken pal[2]. Layer 6 wraps round to pal[0].
    s.layers[3].explicitColor = WaveformColor{1, 0, 0};
    const auto rows = rowLayout(s.layers, nullptr, false);
    const auto metrics = rowHeight(rows.rowCount, s.height, s.verticalMargin, s.stepRatio, s.maxLayerAmplitude);
    auto items = buildDrawList(s, rows, metrics);
    ASSERT_EQ(items.size(), 7u);
    const auto& pal = overdubPalette();
    EXPECT_EQ(items[0].color, s.baseColor);
    EXPECT_EQ(items[1].color, pal[0]);
    EXPECT_EQ(items[3].color, Rgba::rgb(1, 0, 0));
    EXPECT_EQ(items[5].color, pal[4]);
    EXPECT_EQ(items[6].color, pal[0]);
    for (std::size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(items[i].idx, int(i)); // equal midY keeps index order

    s.layers.resize(3);
    s.liveLayer = span(0, 500);
    // The explicit green is ignored for the live take, which wears the colour the next committed
    // layer would get.
    s.liveLayer->explicitColor = WaveformColor{0, 1, 0};
    items = buildDrawList(s, rowLayout(s.layers, &*s.liveLayer, false), metrics);
    EXPECT_EQ(items.front().color, pal[2]); // the live take sits in the highest row
    EXPECT_TRUE(items.front().live);
    EXPECT_EQ(s.nextLayerColor(), pal[2]);

    s.style = WaveformStyle::grass;
    for (const DrawItem& it : buildDrawList(s, rowLayout(s.layers, &*s.liveLayer, false), metrics))
        EXPECT_EQ(it.color, s.baseColor);
}

TEST(DrawList, LiveTakeIsLastAmongEqualRowsAndExplicitYIsHonoured)
{
    BrushWaveformState s;
    s.width = 400;
    s.height = 300;
    s.layers = {span(0, 500), span(1000, 500)};
    s.liveLayer = span(2000, 500);
    // Half of 300 is 150, which is also the middle of the single row, so all three items tie and
    // only the tie-break puts the live take last.
    s.liveExplicitY = 0.5;
    const auto rows = rowLayout(s.layers, &*s.liveLayer, true);
    const auto metrics = rowHeight(rows.rowCount, s.height, s.verticalMargin, s.stepRatio, s.maxLayerAmplitude);
    const auto items = buildDrawList(s, rows, metrics);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].idx, 0);
    EXPECT_EQ(items[1].idx, 1);
    EXPECT_TRUE(items[2].live);
    EXPECT_DOUBLE_EQ(items[2].midY, 150.0);
}

TEST(CanvasHelpers, NextRowAndTimelineMapping)
{
    BrushWaveformState s;
    s.width = 320;
    s.height = 600;
    EXPECT_DOUBLE_EQ(s.nextRowMidY(320, 600), 300.0); // y0 of one row
    s.layers = {span(0, 100)};
    const RowMetrics two = rowHeight(2, 600, s.verticalMargin, s.stepRatio, s.maxLayerAmplitude);
    // The next row is placed as if it already existed: the metrics are those of two rows, one step
    // above the first.
    EXPECT_DOUBLE_EQ(s.nextRowMidY(320, 600), two.firstRowY - two.step);
    s.zoomX = 2;
    // At zoom 2 around the middle, fractions 0.25 and 0.75 are the ends of the visible span and
    // land on the timeline's edges, 10 points inside the canvas.
    EXPECT_DOUBLE_EQ(s.xForFrac(0.25), 10.0);
    EXPECT_DOUBLE_EQ(s.xForFrac(0.75), 310.0);
}

} // namespace
} // namespace sorv
