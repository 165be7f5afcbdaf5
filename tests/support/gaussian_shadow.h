#pragma once

// A drop shadow in a picture against the Gaussian its radius and opacity describe: along a row
// (or column) out from a shape's straight side, each pixel should be the background darkened by
// opacity × the share of a blurred edge (deviation radius / 2) that covers it. Black shadows only.
//
// Threads: pure functions, any thread.

#include <QColor>
#include <QImage>
#include <QPoint>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace sorv::test {

// How much of the shadow's colour covers a pixel whose centre lies `distance` px outside the side.
inline double gaussianShadowCover(double distance, double radius, double opacity)
{
    const double deviation = radius / 2.0;
    return opacity * 0.5 * std::erfc(distance / (deviation * std::sqrt(2.0)));
}

struct ShadowMismatch {
    int distance = 0; // px out from the side, 1 for the first pixel outside
    int levels = 0; // the largest difference of a channel from the model, in 8-bit levels
};

// The pixels `count` steps out from `firstOutside` (the first pixel outside the side) by `step`
// (one px left, right, up or down): the one that differs most from the model over `background`.
// The shadow's own edge lies `edgeOut` px out from the shape's side (its offset towards that side;
// negative when the offset moves it in).
inline ShadowMismatch worstShadowMismatch(const QImage& shot, QPoint firstOutside, QPoint step, int count,
                                          QColor background, double radius, double opacity, double edgeOut = 0)
{
    ShadowMismatch worst;
    worst.levels = -1;
    for (int d = 1; d <= count; ++d) {
        const QPoint at = firstOutside + step * (d - 1);
        if (!shot.rect().contains(at))
            break;
        const QColor seen = shot.pixelColor(at);
        const double keep = 1.0 - gaussianShadowCover(d - 0.5 - edgeOut, radius, opacity);
        const int levels = std::max({std::abs(seen.red() - int(std::lround(background.red() * keep))),
                                     std::abs(seen.green() - int(std::lround(background.green() * keep))),
                                     std::abs(seen.blue() - int(std::lround(background.blue() * keep)))});
        if (levels > worst.levels)
            worst = {d, levels};
    }
    return worst;
}

} // namespace sorv::test
