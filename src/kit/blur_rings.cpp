#include "kit/blur_rings.h"

#include <algorithm>
#include <cmath>

namespace sorv {

double blurredEdgeCoverage(double distance, double radius)
{
    const double deviation = std::max(radius, 1e-9) / 2.0;
    return 0.5 * std::erfc(distance / (deviation * std::sqrt(2.0)));
}

double blurredBandCoverage(double distance, double width, double radius)
{
    const double half = width / 2.0;
    // The band is everything between its two edges: what lies inside one and not beyond the other.
    return blurredEdgeCoverage(distance - half, radius) - blurredEdgeCoverage(distance + half, radius);
}

std::vector<double> stackedRingOpacities(int count, const std::function<double(double)>& coverage)
{
    // Outermost first: ring k must bring what rings k+1… leave uncovered up to the target.
    std::vector<double> rings(std::size_t(std::max(count, 0)), 0.0);
    double outside = 0; // what the rings beyond k cover
    for (int k = count; k >= 1; --k) {
        const double target = coverage(k - 0.5);
        rings[std::size_t(k - 1)] = outside < 1 ? std::max(0.0, (target - outside) / (1 - outside)) : 0.0;
        outside = std::max(outside, target);
    }
    return rings;
}

} // namespace sorv
