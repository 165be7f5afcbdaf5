/*
 * Solves a damped spring exactly for its displacement from the target, picking the solution by
 * damping fraction and returning position with its matching velocity, so a result can serve as the
 * next start.
 */
#include "screens/recording/controls/closed_form_spring.h"

#include <cmath>
#include <numbers>

namespace sorv {

SpringState springAt(SpringParameters spring, SpringState from, double target, double t)
{
    const double w0 = 2 * std::numbers::pi / spring.response;
    const double zeta = spring.dampingFraction;
    const double u0 = from.value - target;
    const double v0 = from.velocity;
    if (zeta < 1) {
        const double wd = w0 * std::sqrt(1 - zeta * zeta);
        const double decay = std::exp(-zeta * w0 * t);
        const double a = u0;
        // At t = 0 the decay and cosine are 1 and the sine is 0, so these give back u0 and v0.
        const double b = (v0 + zeta * w0 * u0) / wd;
        const double c = std::cos(wd * t), s = std::sin(wd * t);
        const double u = decay * (a * c + b * s);
        const double du = decay * (-zeta * w0 * (a * c + b * s) + wd * (b * c - a * s));
        return {target + u, du};
    }
    // wd and root both shrink to 0 here, and the other branches divide by them.
    if (zeta == 1) {
        const double decay = std::exp(-w0 * t);
        const double b = v0 + w0 * u0;
        return {target + (u0 + b * t) * decay, (b - w0 * (u0 + b * t)) * decay};
    }
    // Overdamped: two real roots.
    const double root = w0 * std::sqrt(zeta * zeta - 1);
    const double r1 = -zeta * w0 + root, r2 = -zeta * w0 - root;
    // Solves c1 + c2 = u0 and c1 * r1 + c2 * r2 = v0.
    const double c2 = (v0 - r1 * u0) / (r2 - r1);
    const double c1 = u0 - c2;
    const double e1 = std::exp(r1 * t), e2 = std::exp(r2 * t);
    return {target + c1 * e1 + c2 * e2, c1 * r1 * e1 + c2 * r2 * e2};
}

} // namespace sorv
