#include "store/model/stroke_array.h"

#include "store/model/stroke_peaks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <latch>
#include <limits>
#include <thread>
#include <vector>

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

// Strokes left where they are kept: a copy and a stamp bring nothing in; whatever first reads the
// strokes or a figure of them brings them in, once, and every copy then reads them.
TEST(StrokeArray, StrokesLeftToFetchComeInOnceOnTheirFirstRead)
{
    const std::vector<WaveformStroke> kept = {{0.25f}, {-0.5f}, {1.0f}};
    const struct {
        const char* what;
        std::function<void(const StrokeArray&)> read;
    } firstReads[] = {
        {"values", [&](const StrokeArray& a) { EXPECT_EQ(a.values(), kept); }},
        {"size", [](const StrokeArray& a) { EXPECT_EQ(a.size(), 3u); }},
        {"a stroke", [](const StrokeArray& a) { EXPECT_EQ(a[1].amplitude, -0.5f); }},
        {"amplitudes", [](const StrokeArray& a) { EXPECT_EQ(a.amplitudes().back(), 1.0f); }},
        {"range", [](const StrokeArray& a) { EXPECT_EQ(a.range().lowest, -0.5f); }},
        {"peaks", [](const StrokeArray& a) { EXPECT_EQ(a.peaks().highest(0, 2), 1.0f); }},
        {"a comparison", [&](const StrokeArray& a) { EXPECT_EQ(a, StrokeArray(kept)); }},
    };
    for (const auto& c : firstReads) {
        int fetches = 0;
        const StrokeArray lazy = StrokeArray::fetchedWhenRead([&] {
            ++fetches;
            return kept;
        });
        const StrokeArray copy = lazy;
        EXPECT_NE(lazy.stamp(), 0u) << c.what;
        EXPECT_EQ(copy.stamp(), lazy.stamp()) << c.what;
        EXPECT_EQ(copy, lazy) << c.what; // one array: nothing read
        EXPECT_FALSE(lazy.isInMemory()) << c.what;
        EXPECT_EQ(fetches, 0) << c.what;
        c.read(copy);
        EXPECT_EQ(fetches, 1) << c.what;
        EXPECT_TRUE(lazy.isInMemory()) << c.what;
        EXPECT_EQ(lazy.values(), kept) << c.what;
        EXPECT_EQ(lazy.range().highest, 1.0f) << c.what;
        EXPECT_EQ(lazy.amplitudes().data(), copy.amplitudes().data()) << c.what;
        EXPECT_EQ(fetches, 1) << c.what;
    }
    // Fetched as none: an empty array, whatever reads it.
    const StrokeArray gone = StrokeArray::fetchedWhenRead([] { return std::vector<WaveformStroke>{}; });
    EXPECT_TRUE(gone.empty());
    EXPECT_TRUE(gone.amplitudes().empty());
    EXPECT_EQ(gone.peaks().size(), 0u);
}

// Threads that read strokes still to be fetched at the same moment all wait for the one fetch.
TEST(StrokeArray, ThreadsReadingFirstTogetherShareOneFetch)
{
    std::atomic<int> fetches{0};
    const StrokeArray lazy = StrokeArray::fetchedWhenRead([&] {
        ++fetches;
        return std::vector<WaveformStroke>(1000, WaveformStroke{0.5f});
    });
    constexpr int kReaders = 8;
    std::latch start(kReaders);
    std::vector<const float*> seen(kReaders);
    {
        std::vector<std::jthread> readers;
        for (int i = 0; i < kReaders; ++i)
            readers.emplace_back([&, i, copy = lazy] {
                start.arrive_and_wait();
                seen[static_cast<std::size_t>(i)] = copy.amplitudes().data();
                EXPECT_EQ(copy.range().largestMagnitude, 0.5f);
            });
    }
    EXPECT_EQ(fetches.load(), 1);
    for (const float* data : seen)
        EXPECT_EQ(data, lazy.amplitudes().data());
}

} // namespace
} // namespace sorv
