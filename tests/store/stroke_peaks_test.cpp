#include "store/model/stroke_peaks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace sorv {
namespace {

// Every stroke stamped into its column one by one, as the columns' peaks were always worked out.
std::vector<float> strokeByStroke(const std::vector<WaveformLayer>& layers, int count, double total)
{
    std::vector<float> peaks(std::size_t(count), 0.0f);
    for (const WaveformLayer& layer : layers) {
        const std::size_t n = layer.strokes.size();
        const double s = double(layer.startSample) / total;
        const double e = std::min(double(layer.startSample + layer.lengthSamples) / total, 1.0);
        const double denom = double(std::max<std::size_t>(n, 2) - 1);
        for (std::size_t i = 0; i < n; ++i) {
            const double c = std::trunc((s + (e - s) * double(i) / denom) * double(count));
            const int col = !(c >= 0.0) ? 0 : (c >= double(count - 1) ? count - 1 : int(c));
            if (layer.strokes[i].amplitude > peaks[std::size_t(col)])
                peaks[std::size_t(col)] = layer.strokes[i].amplitude;
        }
    }
    return peaks;
}

WaveformLayer take(std::int64_t start, std::int64_t length, std::size_t strokes, int seed)
{
    WaveformLayer l;
    l.startSample = start;
    l.lengthSamples = length;
    std::vector<WaveformStroke> amplitudes(strokes);
    for (std::size_t i = 0; i < strokes; ++i)
        amplitudes[i].amplitude = float(std::fmod(std::abs(std::sin(double(i) * 12.9898 + seed * 78.233)) * 43758.5, 1.0));
    l.strokes = std::move(amplitudes);
    return l;
}

bool sameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

TEST(StrokePeaks, TheHighestOfAnyRunIsTheRunsLoudestStroke)
{
    for (std::size_t n : {1u, 2u, 3u, 7u, 64u, 65u, 200u}) {
        const WaveformLayer l = take(0, 1, n, int(n));
        const StrokePeaks peaks(l.strokes);
        ASSERT_EQ(peaks.size(), n);
        for (std::size_t first = 0; first < n; ++first) {
            float expected = l.strokes[first].amplitude;
            for (std::size_t last = first; last < n; ++last) {
                expected = std::max(expected, l.strokes[last].amplitude);
                ASSERT_EQ(peaks.highest(first, last), expected) << n << " " << first << "…" << last;
            }
        }
    }
    // A stroke that is not a number is passed over; alone, it is all there is.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const StrokePeaks odd({{nan}, {0.25f}, {nan}, {nan}, {0.5f}});
    EXPECT_EQ(odd.highest(0, 1), 0.25f);
    EXPECT_EQ(odd.highest(0, 4), 0.5f);
    EXPECT_TRUE(std::isnan(odd.highest(2, 3)));
}

// A value that weighs each stroke by its place (rising, flat, then falling, as an outline's
// taper does) is found as the strokes read one by one find it, for every run, with strokes that
// are not a number among them; runs that can't win are passed over, not misjudged.
TEST(StrokePeaks, TheHighestWeightedStrokeOfARunIsFoundThroughItsBound)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    WaveformLayer l = take(0, 1, 150, 3);
    std::vector<WaveformStroke> strokes = l.strokes.values();
    for (std::size_t i : {0u, 7u, 8u, 9u, 64u, 149u})
        strokes[i].amplitude = nan;
    l.strokes = std::move(strokes);
    const std::size_t n = l.strokes.size();
    const auto weight = [n](std::size_t i) {
        const double t = double(i) / double(n - 1);
        return t < 0.3 ? t / 0.3 : t > 0.7 ? (1.0 - t) / 0.3 : 1.0;
    };
    const auto value = [&](std::size_t i) { return weight(i) * double(l.strokes[i].amplitude); };
    const auto bound = [&](float a, std::size_t lo, std::size_t hi) {
        const double t0 = double(lo) / double(n - 1), t1 = double(hi) / double(n - 1);
        return (t1 < 0.3 ? weight(hi) : t0 > 0.7 ? weight(lo) : 1.0) * double(a);
    };
    const StrokePeaks& peaks = l.strokes.peaks();
    for (double floor : {0.0, 0.5}) {
        for (std::size_t first = 0; first < n; ++first) {
            double expected = floor;
            for (std::size_t last = first; last < n; ++last) {
                expected = std::max(expected, std::isnan(value(last)) ? expected : value(last));
                ASSERT_EQ(peaks.highestOf(first, last, floor, value, bound), expected)
                    << floor << " " << first << "…" << last;
            }
        }
    }
}

// A take's peaks are built once, the first time they are asked for, and shared by its copies;
// new strokes have peaks of their own.
TEST(StrokePeaks, AnArrayKeepsItsPeaksForItsCopies)
{
    const WaveformLayer l = take(0, 1, 300, 4);
    const StrokeArray copy = l.strokes;
    const StrokePeaks& peaks = l.strokes.peaks();
    EXPECT_EQ(&copy.peaks(), &peaks);
    EXPECT_TRUE(peaks.isOf(copy));
    EXPECT_EQ(peaks.highest(0, 299), copy.range().highest);
    const StrokeArray other = take(0, 1, 300, 5).strokes;
    EXPECT_NE(&other.peaks(), &peaks);
    EXPECT_TRUE(other.peaks().isOf(other));
    EXPECT_EQ(StrokeArray().peaks().size(), 0u);
}

// Column peaks read through the levels match the strokes stamped one by one, bit for bit, over
// takes of odd lengths at the edges of the tape and beyond, at every zoom's column count.
TEST(StrokePeaks, ColumnsMatchTheStrokesStampedOneByOne)
{
    constexpr double total = 48000.0 * 61.0;
    const std::vector<WaveformLayer> takes = {
        take(0, 48000 * 30, 601, 1), // from the tape's start
        take(48000 * 7 + 13, 48000 * 41 + 5, 18007, 2), // long, odd
        take(48000 * 50, 48000 * 30, 997, 3), // past the tape's end
        take(std::int64_t(total) - 1, 48000, 33, 4), // at the very end
        take(std::int64_t(total) + 48000, 480, 5, 5), // beyond the tape: its strokes run back
        take(1234, 0, 9, 6), // no length: every stroke in one column
        take(96000, 4800, 1, 7), // one stroke
        take(-48000, 96000, 401, 8), // starting before the tape
    };
    for (int count : {1, 2, 3, 17, 240, 1919, 1920 * 16, 1920 * 64}) {
        const std::vector<float> expected = strokeByStroke(takes, count, total);
        std::vector<float> plain(std::size_t(count), 0.0f), indexed(std::size_t(count), 0.0f);
        for (std::size_t i = 0; i < takes.size(); ++i) {
            accumulateColumnPeaks(takes[i], count, plain, total);
            accumulateColumnPeaks(takes[i], count, indexed, total, &takes[i].strokes.peaks());
        }
        EXPECT_TRUE(sameBits(plain, expected)) << count;
        EXPECT_TRUE(sameBits(indexed, expected)) << count;
    }
}

// A take's columns follow its strokes: new strokes, even as many (a pending take's waveform
// filling in), read their own levels, while a copy of the old take (the canvas state's, a painted
// frame's) still reads the old ones.
TEST(StrokePeaks, ColumnsFollowATakesStrokesAsTheyChange)
{
    const auto columns = [](const WaveformLayer& layer) {
        std::vector<float> peaks(10, 0.0f);
        accumulateColumnPeaks(layer, 10, peaks, 48000, &layer.strokes.peaks());
        return peaks;
    };
    WaveformLayer l = take(0, 48000, 100, 1);
    const WaveformLayer before = l;
    EXPECT_EQ(columns(l), strokeByStroke({l}, 10, 48000));

    // The same count of strokes, one louder than any.
    std::vector<WaveformStroke> louder = l.strokes.values();
    louder[55].amplitude = 2.0f;
    l.strokes = std::move(louder);
    const std::vector<float> peaks = columns(l);
    EXPECT_EQ(peaks[5], 2.0f);
    EXPECT_EQ(peaks, strokeByStroke({l}, 10, 48000));
    EXPECT_EQ(columns(before), strokeByStroke({before}, 10, 48000));

    // The peaks of other strokes, as many or not, are not read.
    for (const StrokePeaks& other : {StrokePeaks(before.strokes), StrokePeaks(take(0, 1, 7, 9).strokes)}) {
        std::vector<float> read(10, 0.0f);
        accumulateColumnPeaks(l, 10, read, 48000, &other);
        EXPECT_EQ(read, strokeByStroke({l}, 10, 48000)) << other.size();
    }
}

} // namespace
} // namespace sorv
