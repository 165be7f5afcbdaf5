#pragma once

// A take's loudest strokes over whole columns of the tape, at a cost that follows the columns,
// not the strokes: each take's amplitudes with levels of maxima above them (each level half as
// long as the one below), so the highest stroke of any run of strokes is found in O(log n), and a
// column's run is found by binary search (a stroke's column only grows, or only falls, along a
// take). The frame tick's columns and the drive scene's horizon read them every frame.

#include "store/waveform_layer.h"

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

private:
    std::vector<std::vector<float>> levels_; // levels_[0]: the amplitudes
    std::uint64_t stamp_ = 0; // of the strokes they were built from
};

// Each take's StrokePeaks, by its place among the takes a caller draws again and again: built
// when a take first shows up there, or when the strokes in that place change (a new take, a
// take whose waveform fills in), and kept otherwise. Checking that a take is unchanged compares
// its strokes' stamp with the kept one's, whatever the take's length.
// Threads: one thread at a time.
class StrokePeakCache {
public:
    const StrokePeaks& of(std::size_t place, const WaveformLayer& layer);
    // How many StrokePeaks were built since construction.
    int builds() const { return builds_; }

private:
    std::vector<StrokePeaks> peaks_;
    int builds_ = 0;
};

// Raises each of `columnCount` equal columns of a tape of `totalSamples` to the highest stroke
// amplitude of `layer` that falls into it (a stroke's place spread evenly over the take, cut
// toward zero into its column, held to the tape's first and last). Does nothing for
// totalSamples ≤ 0, columnCount < 1 or too short a peaks array. With `index` (the StrokePeaks of
// this layer's strokes) a column costs O(log n); without, or with the peaks of other strokes, the
// strokes are read once each.
void accumulateColumnPeaks(const WaveformLayer& layer, int columnCount, std::vector<float>& peaks, double totalSamples,
                           const StrokePeaks* index = nullptr);

} // namespace sorv
