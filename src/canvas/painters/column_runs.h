#pragma once

// A dense outline filled a device pixel column at a time. A long take's outline, thinned to about
// a point to a pixel, zigzags up and down most of its height every few pixels once the window
// shows minutes of music: filled exactly, its silhouette and stroke cost how far the outline
// travels up and down, which grows with the music shown. Here each column of the picture gets
// one run instead: rows [top, bottom) covered at `density`, the run's first and last pixels in
// proportion to how much of them it holds. The cost is the columns and the pixels written,
// whatever the travel.
// - A silhouette (the area between the outline and its base): the run goes from the outline's
//   mean height over the column down to the base, at the share of the column the outline spans
//   (one, but at its ends). Each column holds the exact fill's area.
// - A stroke: the run spans the line's rows within the column, widened by half the pen up and
//   down; its density is the pen's area along the line within the column spread over the run,
//   at most one (pieces of the stroke that overlap are covered once, as where the run is full).
// What differs from the exact fill lies within a column: its area spread evenly up and down the
// run, the outline's slope within the column not drawn.
// Plain data and free functions: one thread makes the runs; once made, any number of threads may
// fill them into their own rows at once.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace sorv {

// A point in device pixels.
struct DevicePoint {
    double x, y;
    bool operator==(const DevicePoint&) const = default;
};

// Where one outline's runs lie in a list of them: `columns` runs from device column `first`
// (a whole number of blocks of kColumnBlock; runs past the outline's last column are empty), from
// `offset` in the list: the runs' tops, then their bottoms, then their densities (each
// `columns` long), then each block's first and last row any of its runs reaches (a block's
// rows: its runs' [top, bottom), a float each). [top, bottom) takes in every run's rows.
struct ColumnRuns {
    static constexpr int kColumnBlock = 16;
    int first = 0;
    std::uint32_t columns = 0;
    std::size_t offset = 0;
    float top = 0.0f, bottom = 0.0f;
    bool operator==(const ColumnRuns&) const = default;
};

// Appends to `list` the runs of the area between the polyline `outline` (device pixels, x never
// falling) and the row y = base, with `runs` where they lie. False, with nothing appended, where x
// falls or the outline spans more columns than a run list holds.
bool appendSilhouetteRuns(std::span<const DevicePoint> outline, double base, std::vector<float>& list,
                          ColumnRuns& runs);

// A pen `width` wide in the shape's own units, drawn through a transform that scales x by `sx`
// and y by `sy` (its device pixels to a unit).
struct RunPen {
    double width = 1.0, sx = 1.0, sy = 1.0;
};

// The same for the stroke of the polyline `line` (device pixels, x never falling; its caps, if
// any, already added to its ends) with `pen`.
bool appendStrokeRuns(std::span<const DevicePoint> line, RunPen pen, std::vector<float>& list, ColumnRuns& runs);

// An image's pixels as the picture's rows from `rowShift` on (a strip of it).
struct PictureRows {
    unsigned char* bits = nullptr;
    std::ptrdiff_t bytesPerLine = 0;
    int width = 0, height = 0, rowShift = 0;
};

// Blends the premultiplied `argb` by the runs (in `list`) into the rows of `into` (premultiplied
// ARGB32), source-over, with the painter's rounding. A pixel's coverage depends only on its run
// and row: the strips of a picture fill the same bytes as the whole picture at once.
void fillColumnRuns(const float* list, const ColumnRuns& runs, std::uint32_t argb, const PictureRows& into);

} // namespace sorv
