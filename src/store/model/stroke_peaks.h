#pragma once

// A take's loudest strokes over whole columns of the tape, at a cost that follows the columns,
// not the strokes: each take's amplitudes with levels of maxima above them (each level half as
// long as the one below), so the highest stroke of any run of strokes is found in O(log n), and a
// column's run is found by binary search (a stroke's column only grows, or only falls, along a
// take). The frame tick's columns, the timeline's and the drive scene's horizon read them every
// frame: each take's levels, built once with its strokes (StrokeArray::peaks()).

#include "store/model/waveform_layer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sorv {

// The levels of maxima over one take's strokes. Built once for an array of strokes; afterwards
// immutable, so any thread may read it.
class StrokePeaks {
public:
    StrokePeaks() = default;
    explicit StrokePeaks(const StrokeArray& strokes);

    std::size_t size() const { return levels_.empty() ? 0 : levels_.front().size(); }
    // True when these are the maxima of `strokes` (an array of the same stamp: no stroke is read).
    bool isOf(const StrokeArray& strokes) const { return stamp_ == strokes.stamp() && size() == strokes.size(); }
    // The highest amplitude of strokes first … last (inclusive, first ≤ last < size()); a stroke
    // that is not a number is passed over, and is the answer only when every one of them is.
    float highest(std::size_t first, std::size_t last) const;
    // The highest of `best` and value(i) for strokes first … last (first ≤ last < size()), where
    // a stroke's value depends on its amplitude and its place. bound(a, lo, hi) is a value no
    // stroke of lo … hi whose amplitude is at most a exceeds; a run of strokes whose bound is no
    // more than the highest found so far is passed over whole, so a value that follows its bound
    // closely costs O(log² n) whatever last − first is. Strokes that are not a number are passed
    // over, and so is a value that is not a number.
    template <class Value, class Bound>
    double highestOf(std::size_t first, std::size_t last, double best, Value value, Bound bound) const;

private:
    std::vector<std::vector<float>> levels_; // levels_[0]: the amplitudes
    std::uint64_t stamp_ = 0; // of the strokes they were built from
};

template <class Value, class Bound>
double StrokePeaks::highestOf(std::size_t first, std::size_t last, double best, Value value, Bound bound) const
{
    struct Run {
        std::size_t level, index; // strokes index·2^level … (index+1)·2^level − 1
    };
    // Depth first, one run taken and at most two pushed: never more than a level's worth deep.
    std::array<Run, 2 * 64> pending;
    const std::size_t n = size();
    const auto search = [&](Run start) {
        std::size_t depth = 0;
        pending[depth++] = start;
        while (depth > 0) {
            const Run run = pending[--depth];
            const float a = levels_[run.level][run.index];
            if (std::isnan(a))
                continue;
            const std::size_t lo = run.index << run.level;
            if (run.level == 0) {
                const double v = value(lo);
                if (v > best)
                    best = v;
                continue;
            }
            const std::size_t hi = std::min(((run.index + 1) << run.level) - 1, n - 1);
            if (!(bound(a, lo, hi) > best))
                continue;
            const std::size_t below = levels_[run.level - 1].size();
            if (2 * run.index + 1 < below)
                pending[depth++] = {run.level - 1, 2 * run.index + 1};
            pending[depth++] = {run.level - 1, 2 * run.index};
        }
    };
    // The same runs as highest() reads, each searched down to its strokes where it may win.
    std::size_t l = first, r = last + 1;
    for (std::size_t k = 0; l < r; ++k, l /= 2, r /= 2) {
        if (l % 2 == 1)
            search({k, l++});
        if (r % 2 == 1)
            search({k, --r});
    }
    return best;
}

// Raises each of `columnCount` equal columns of a tape of `totalSamples` to the highest stroke
// amplitude of `layer` that falls into it (a stroke's place spread evenly over the take, cut
// toward zero into its column, held to the tape's first and last). Does nothing for
// totalSamples ≤ 0, columnCount < 1 or too short a peaks array. With `index` (the StrokePeaks of
// this layer's strokes) a column costs O(log n); without, or with the peaks of other strokes, the
// strokes are read once each.
void accumulateColumnPeaks(const WaveformLayer& layer, int columnCount, std::vector<float>& peaks, double totalSamples,
                           const StrokePeaks* index = nullptr);

} // namespace sorv
