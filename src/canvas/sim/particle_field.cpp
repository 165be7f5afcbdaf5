/*
 * Advances a fixed set of points held as parallel arrays, where index i means the same point in
 * each of them. The constructor scatters them by hashing the index, so equal counts start alike. A
 * tick first pushes close pairs apart through velocity alone, then eases each point toward the
 * noise flow, adds the wake push, applies the walls and moves it. version goes up once per
 * completed tick.
 */
#include "canvas/sim/particle_field.h"

#include "canvas/sim/flow_noise.h"
#include "canvas/sim/sim_clock.h"
#include "canvas/sim/soft_walls.h"
#include "canvas/sim/wake_field.h"

#include <algorithm>
#include <cmath>

namespace sorv::sim {

namespace {

// Subtracting the floor keeps the result non-negative for negative products too: -2.3 gives 0.7.
double fractSin(double a, double scale)
{
    const double v = std::sin(a) * scale;
    return v - std::floor(v);
}

} // namespace

ParticleField::ParticleField(int n)
    : count(std::max(n, 1)), px(std::size_t(count)), py(std::size_t(count)), vx(std::size_t(count), 0.0f),
      vy(std::size_t(count), 0.0f), z(std::size_t(count)), sizeSeed(std::size_t(count)),
      traction(std::size_t(count), 1.0f)
{
    for (int i = 0; i < count; ++i) {
        const double d = double(i);
        const std::size_t u = std::size_t(i);
        px[u] = float(fractSin(d * 12.9898, 43758.5453));
        py[u] = float(fractSin(d * 78.233, 12543.71));
        // The exponent crowds depths toward 0: a hash of 0.25 becomes 0.125.
        z[u] = float(std::pow(fractSin(d * 45.91, 6571.13), 1.5));
        sizeSeed[u] = float(fractSin(d * 9.71, 2917.13));
    }
}

void ParticleField::tick(double now, const WakeField* wake, bool active)
{
    if (!active || count < 1)
        return;
    const float dt = float(clampedStep(now, lastTickAt));
    lastTickAt = now;
    const float t = float(flowTime(now));

    if (separation > 0.0f) {
        const float r2 = separationRadius * separationRadius;
        for (int i = 0; i < count; ++i) {
            for (int j = i + 1; j < count; ++j) {
                const float dx = px[std::size_t(i)] - px[std::size_t(j)];
                const float dy = py[std::size_t(i)] - py[std::size_t(j)];
                const float d2 = dx * dx + dy * dy;
                if (!(d2 < r2) || !(std::fabs(z[std::size_t(i)] - z[std::size_t(j)]) < separationDepthBand))
                    continue;
                // The floor avoids dividing by zero; coincident points have dx = dy = 0 and so get
                // no push.
                const float dist = std::max(std::sqrt(d2), 0.0001f);
                const float fall = 1.0f - dist / separationRadius;
                const float ix = dx / dist * separation * fall * dt;
                const float iy = dy / dist * separation * fall * dt;
                vx[std::size_t(i)] += ix;
                vy[std::size_t(i)] += iy;
                vx[std::size_t(j)] -= ix;
                vy[std::size_t(j)] -= iy;
            }
        }
    }

    const bool breeze = wakeReadable(wake);
    for (int i = 0; i < count; ++i) {
        const std::size_t u = std::size_t(i);
        const FlowVector f = flowNoise(px[u], py[u], t);
        const float g = z[u] * 1.8f + 0.35f;
        // Velocity closes the fraction drag * dt of its gap to the flow, 2.4% at dt = 0.02; a
        // larger z follows a faster flow.
        vx[u] += (g * f.fx * convectSpeed - vx[u]) * drag * dt;
        vy[u] += (g * f.fy * convectSpeed - vy[u]) * drag * dt;

        if (breeze) {
            const float p = wakePush(*wake, px[u]);
            if (std::fabs(p) <= 0.002f) {
                traction[u] = std::min(traction[u] + tractionRecover * dt, 1.0f);
            } else {
                // Traction scales the push and drains while it lasts, from 1 to 0 in about 0.83 s,
                // so a steady wake soon stops accelerating a seed. Full recovery takes 2.5 s.
                vx[u] += (z[u] * 1.5f + 0.25f) * p * breezeForce * traction[u] * dt;
                traction[u] = std::max(traction[u] - tractionDeplete * dt, 0.0f);
            }
        } else {
            traction[u] = std::min(traction[u] + tractionRecover * dt, 1.0f);
        }

        softWall(px[u], vx[u], edgeMargin, edgeStrength, dt);
        softWall(py[u], vy[u], edgeMargin, edgeStrength, dt);
        px[u] += vx[u] * dt;
        py[u] += vy[u] * dt;
        hardWall(px[u], vx[u]);
        hardWall(py[u], vy[u]);
    }
    ++version;
}

} // namespace sorv::sim
