#pragma once

// A take's strokes, shared: made once from a list of strokes and never changed afterwards, so that
// a copy of a layer (the canvas state's at each step, each painted frame's) shares them instead of
// copying them. Whoever keeps something worked out from a take's strokes (its column peaks, its
// blade tables) knows them again by their stamp, without reading them; changing a take's strokes
// means making a new array, with a new stamp. The few figures a frame would otherwise read every
// stroke for (Range) are worked out once, as the array is made.
//
// An array may also be made with its strokes still in a file (fetchedWhenRead): the store's list of
// a big library holds every sketch but not its takes' strokes. Anything that reads the strokes, or
// a figure of them, brings them in first, once, on the thread that reads first; a copy or a stamp
// brings in nothing.
//
// Threads: immutable once made (an array's strokes, once brought in, never change); any thread may
// copy, read and drop one.

#include "store/model/waveform_stroke.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <span>
#include <vector>

namespace sorv {

class StrokePeaks;

class StrokeArray {
public:
    // Figures over all the amplitudes.
    struct Range {
        bool finite = true; // every amplitude is a finite number
        // Of the amplitudes that are numbers, read first to last: the lowest (+∞ with none), the
        // highest (−∞ with none) and the largest magnitude (0 with none).
        float lowest = std::numeric_limits<float>::infinity();
        float highest = -std::numeric_limits<float>::infinity();
        float largestMagnitude = 0.0f;
    };

    StrokeArray() = default;
    // Implicit: a layer's strokes are assigned as a list (strokes = normalized(…).first).
    StrokeArray(std::vector<WaveformStroke> strokes); // NOLINT(google-explicit-constructor)
    StrokeArray(std::initializer_list<WaveformStroke> strokes);
    // Strokes that `fetch` brings in from wherever they are kept, the first time anything reads
    // them (a stamp is given at once). `fetch` runs at most once and must not throw.
    static StrokeArray fetchedWhenRead(std::function<std::vector<WaveformStroke>()> fetch);
    // Whether the strokes are in memory (an array made from strokes, or fetched already).
    bool isInMemory() const;

    const std::vector<WaveformStroke>& values() const;
    std::size_t size() const { return values().size(); }
    bool empty() const { return values().empty(); }
    const WaveformStroke& operator[](std::size_t i) const { return values()[i]; }
    const WaveformStroke& front() const { return values().front(); }
    const WaveformStroke& back() const { return values().back(); }
    std::vector<WaveformStroke>::const_iterator begin() const { return values().begin(); }
    std::vector<WaveformStroke>::const_iterator end() const { return values().end(); }

    // The amplitudes in order, kept alive by `owner()` (or by this array) while read.
    std::span<const float> amplitudes() const;
    // Holds these strokes for as long as it is kept; null for an array made empty.
    std::shared_ptr<const void> owner() const { return shared_; }

    // Distinct for every array made with strokes or to fetch them (copies share it); 0 for one made
    // empty. Two arrays with one stamp hold the same strokes.
    std::uint64_t stamp() const;
    const Range& range() const;
    // The levels of maxima over these strokes, built on the first call and kept with them.
    const StrokePeaks& peaks() const;

    // The same strokes, bit for bit aside (0.0 equals −0.0, a NaN nothing): a shared array at once.
    friend bool operator==(const StrokeArray& a, const StrokeArray& b);

private:
    struct Shared;
    std::shared_ptr<const Shared> shared_;
};

} // namespace sorv
