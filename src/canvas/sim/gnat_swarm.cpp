/*
 * Simulates each swarm as one point with velocity, pulled home by a spring, slowed by drag and
 * pushed by flow and wake. The gnats have no motion of their own: tick() places them around the
 * new centre from time and index, so no error builds up in them. The constructor fixes homes and
 * counts, and the gnats stay at the origin until the first active tick.
 */
#include "canvas/sim/gnat_swarm.h"

#include "canvas/sim/flow_noise.h"
#include "canvas/sim/sim_clock.h"
#include "canvas/sim/wake_field.h"

#include <algorithm>
#include <cmath>

namespace sorv::sim {

GnatSwarm::GnatSwarm(int n)
    : swarmCount(std::max(n, 1)), swarms(std::size_t(swarmCount)), gnatStart(std::size_t(swarmCount), 0)
{
    int total = 0;
    for (int k = 0; k < swarmCount; ++k) {
        Swarm& s = swarms[std::size_t(k)];
        const float fk = float(k);
        // Homes are evenly spaced with a small shift; the first of four sits at 0.5 / 4 = 0.125.
        s.homeX = std::clamp((fk + 0.5f) / float(swarmCount) + 0.08f * flowWave(0.73f * fk), 0.04f, 0.96f);
        const double dk = double(k);
        // A hash of 0.5 gives int(4.5) + 4 = 8 gnats.
        s.count = int(seedHash(31.0 + 23.0 * dk) * 9.0) + 4;
        s.homeY = float(seedHash(19.0 + 11.0 * dk) * 0.46 + 0.28);
        s.radius = float(seedHash(47.0 + 37.0 * dk) * 0.034 + 0.012);
        s.cx = s.homeX;
        s.cy = s.homeY;
        // Running total: counts of 8 and 5 put the first two swarms at 0 and 8.
        gnatStart[std::size_t(k)] = total;
        total += s.count;
    }
    gnats.assign(std::size_t(total), Vec2f{});
}

void GnatSwarm::tick(double now, const WakeField* wake, bool active)
{
    if (!active || swarmCount < 1)
        return;
    const float dt = float(clampedStep(now, lastTickAt));
    lastTickAt = now;
    const float t = float(flowTime(now));
    const bool breeze = wakeReadable(wake);

    for (int k = 0; k < swarmCount; ++k) {
        Swarm& s = swarms[std::size_t(k)];
        const FlowVector f = flowNoise(s.cx, s.cy, t);
        s.vx += (f.fx * windDrift + (s.homeX - s.cx) * homeSpring) * dt - s.vx * drag * dt;
        // The wake acts sideways only, and before the position moves, so it shows in this same
        // tick.
        if (breeze)
            s.vx += wakePush(*wake, s.cx) * breezeForce * dt;
        s.vy += (0.5f * f.fy * windDrift + (s.homeY - s.cy) * homeSpring) * dt - s.vy * drag * dt;
        s.cx += s.vx * dt;
        s.cy += s.vy * dt;

        const std::size_t first = std::size_t(gnatStart[std::size_t(k)]);
        for (int j = 0; j < s.count; ++j) {
            const float a = float(17 * k + j) * 1.137f;
            gnats[first + std::size_t(j)] = Vec2f{
                s.cx + std::sin(a + jitterRate * t) * s.radius * 0.55f,
                s.cy + std::cos(1.7f * a + 1.3f * jitterRate * t) * s.radius * 0.55f,
            };
        }
    }
    ++version;
}

} // namespace sorv::sim
