#pragma once

// Soft edges drawn without shader effects, so they show with every scene graph backend: a blurred
// shape is drawn as nested rings (strokes), ring k reaching k px out, each at the opacity that
// makes the stack cover a point between k − 1 and k px out as the blurred shape does at k − 0.5.
//
// Threads: pure functions, any thread.

#include <functional>
#include <vector>

namespace sorv {

// How much of a blurred straight edge covers a point `distance` px outside it (0.5 on the edge),
// for a blur of `radius` (a Gaussian of deviation radius / 2).
double blurredEdgeCoverage(double distance, double radius);

// How much of a band `width` px wide, blurred by `radius`, covers a point `distance` px from its
// centre line.
double blurredBandCoverage(double distance, double width, double radius);

// The opacities of rings 1…count (ring k reaching k px out) whose stack covers a point between
// k − 1 and k px out by `coverage(k − 0.5)`.
std::vector<double> stackedRingOpacities(int count, const std::function<double(double)>& coverage);

} // namespace sorv
