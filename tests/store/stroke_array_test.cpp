#include "store/model/stroke_array.h"

#include <gtest/gtest.h>

#include <limits>

namespace sorv {
namespace {

// A copy shares the strokes and their stamp; strokes made again, even the same ones, get a new
// stamp (whoever kept something for the old ones works it out again) and still compare equal.
TEST(StrokeArray, ACopySharesItsStampNewStrokesGetAnother)
{
    const StrokeArray made = {{0.25f}, {1.0f}};
    const StrokeArray copy = made;
    const StrokeArray again = made.values();
    const StrokeArray other = {{0.25f}, {0.5f}};
    EXPECT_NE(made.stamp(), 0u);
    EXPECT_EQ(copy.stamp(), made.stamp());
    EXPECT_EQ(copy.amplitudes().data(), made.amplitudes().data());
    EXPECT_NE(again.stamp(), made.stamp());
    EXPECT_NE(other.stamp(), made.stamp());
    EXPECT_EQ(again, made);
    EXPECT_NE(other, made);
    EXPECT_EQ(StrokeArray().stamp(), 0u);
    EXPECT_EQ(StrokeArray(std::vector<WaveformStroke>{}), StrokeArray());
}

// The figures a frame reads instead of the strokes, as a walk over them gives them.
TEST(StrokeArray, RangeIsWorkedOutOnceAsTheStrokesAreMade)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* what;
        StrokeArray strokes;
        bool finite;
        float lowest, highest, largestMagnitude;
    } cases[] = {
        {"none", {}, true, inf, -inf, 0.0f},
        {"plain", {{0.5f}, {0.25f}, {1.0f}}, true, 0.25f, 1.0f, 1.0f},
        {"below zero", {{0.5f}, {-0.75f}}, true, -0.75f, 0.5f, 0.75f},
        {"a NaN passed over", {{nan}, {0.5f}}, false, 0.5f, 0.5f, 0.5f},
        {"only NaN", {{nan}}, false, inf, -inf, 0.0f},
        {"infinite", {{0.5f}, {inf}}, false, 0.5f, inf, inf},
    };
    for (const auto& c : cases) {
        const StrokeArray::Range& r = c.strokes.range();
        EXPECT_EQ(r.finite, c.finite) << c.what;
        EXPECT_EQ(r.lowest, c.lowest) << c.what;
        EXPECT_EQ(r.highest, c.highest) << c.what;
        EXPECT_EQ(r.largestMagnitude, c.largestMagnitude) << c.what;
    }
}

} // namespace
} // namespace sorv
