/*
 * Moves flocks of birds that switch between wandering on slow sine paths and circling the cursor
 * or a flock mate. The constructor scatters them from a seed; each active tick() then advances
 * every bird by the clamped time step, with a timer per bird deciding when it may change mode.
 * Birds are updated in place and in order, so one circling a later mate follows that mate's
 * position from before this tick.
 */
#include "canvas/scene_sim/bird_swarm.h"

#include "canvas/sim/sim_clock.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace sorv::sim {

BirdSwarm::BirdSwarm(int flocks_, int birds_) : BirdSwarm(flocks_, birds_, std::random_device{}())
{}

BirdSwarm::BirdSwarm(int flocks_, int birds_, std::uint64_t seed)
    : flockCount(std::max(flocks_, 1)), birdsPerFlock(std::max(birds_, 1))
{
    std::mt19937_64 gen(seed);
    auto uniform = [&gen](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(gen); };
    flocks.resize(std::size_t(flockCount));
    for (int f = 0; f < flockCount; ++f) {
        auto& flock = flocks[std::size_t(f)];
        flock.resize(std::size_t(birdsPerFlock));
        for (int j = 0; j < birdsPerFlock; ++j) {
            Bird& b = flock[std::size_t(j)];
            // Each flock starts around the middle of its own share of the width: three flocks
            // centre on 1/6, 1/2 and 5/6.
            b.x = (float(f) + 0.5f) / float(flockCount) + uniform(-0.06f, 0.06f);
            b.y = uniform(0.05f, 0.26f);
            b.r = uniform(0.0f, 1.0f);
            b.s = uniform(0.22f, 0.36f);
            // Distinct across flocks as long as a flock has at most 100 birds.
            b.i = f * 100 + j;
            // Staggers the first visits to the cursor: bird 0 may go at once, bird 3 after 1.8
            // seconds.
            b.timer = 0.6f * float(j);
            b.angle = 1.7f * float(j);
            b.phase = 1.3f * float(f) + 2.1f * float(j);
        }
    }
}

// Returns the index of the closest other bird in the flock, or -1 for a bad index or when none is
// nearer than `peerRadius`. Distances stay squared, and a tie goes to the lower index.
int BirdSwarm::nearestPeer(int f, int j) const
{
    if (f < 0 || f >= int(flocks.size()))
        return -1;
    const auto& flock = flocks[std::size_t(f)];
    if (j < 0 || j >= int(flock.size()))
        return -1;
    const Bird& me = flock[std::size_t(j)];
    int best = -1;
    float bestD = peerRadius * peerRadius;
    for (int k = 0; k < int(flock.size()); ++k) {
        if (k == j)
            continue;
        const float dx = me.x - flock[std::size_t(k)].x, dy = me.y - flock[std::size_t(k)].y;
        const float d = dx * dx + dy * dy;
        if (d < bestD) {
            bestD = d;
            best = k;
        }
    }
    return best;
}

void BirdSwarm::tick(double now, bool active, float cursorFrac)
{
    if (!active) {
        // Kept current while paused, so the first active step does not include the pause.
        lastTickAt = now;
        return;
    }
    // Has to be computed before `lastTickAt` is overwritten.
    const float dt = float(clampedStep(now, lastTickAt));
    lastTickAt = now;
    const float c = std::isnan(cursorFrac) ? 0.5f : std::clamp(cursorFrac, 0.0f, 1.0f);
    const float midY = (skyMinY + skyMaxY) / 2.0f;
    const float half = (skyMaxY - skyMinY) / 2.0f;
    const float t = float(flowTime(now));
    const float F = float(flockCount);

    for (int f = 0; f < int(flocks.size()); ++f) {
        auto& flock = flocks[std::size_t(f)];
        const int B = int(flock.size());
        for (int j = 0; j < B; ++j) {
            Bird& b = flock[std::size_t(j)];
            const float p = b.phase;
            b.timer -= dt;
            const float jx = 0.005f * std::sin(0.7f * t + 1.3f * p);
            const float jy = 0.003f * std::sin(0.9f * t + 2.1f * p);
            if (!b.inspecting) {
                // Being near the cursor is not enough: the timer must have run out too, which
                // holds a bird off for a while after its last visit.
                if (std::fabs(b.x - c) < proximityRadius && b.timer <= 0.0f) {
                    b.inspecting = true;
                    b.timer = (0.4f * float(j) + 0.8f) * inspectSeconds;
                    // Starts the orbit at the bird's present direction from the cursor, so it does
                    // not have to cross to the other side first.
                    b.angle = std::atan2(b.y - midY, b.x - c);
                    b.focusTimer = focusSwapSeconds;
                    b.focus = -1;
                } else {
                    const float X = (float(f) + 0.5f) / F + 0.18f * std::sin(0.1f * t + p) + jx;
                    const float Y = midY + 0.75f * half * std::sin(0.14f * t + 1.7f * p) + jy;
                    // Closes a part of the gap to the moving target on each step, at 0.4 of the
                    // rate used while circling.
                    b.x += (X - b.x) * approach * 0.4f * dt;
                    b.y += (Y - b.y) * approach * 0.4f * dt;
                    b.r += 0.18f * dt;
                }
            } else if (b.timer <= 0.0f) {
                b.inspecting = false;
                // Later birds wander longer before they may return: 0.7 of `wanderSeconds` for
                // bird 0 and 1.7 for bird 2.
                b.timer = (float(j) / 2.0f + 0.7f) * wanderSeconds;
                b.focus = -1;
            } else {
                b.focusTimer -= dt;
                if (b.focusTimer <= 0.0f) {
                    b.focusTimer = focusSwapSeconds;
                    // Alternates between a mate and the cursor, which -1 stands for. With no mate
                    // in range the bird stays on the cursor for another period.
                    b.focus = b.focus < 0 ? nearestPeer(f, j) : -1;
                }
                float cxp = c, cyp = midY;
                if (b.focus >= 0 && b.focus < B) {
                    cxp = flock[std::size_t(b.focus)].x;
                    cyp = flock[std::size_t(b.focus)].y;
                }
                b.angle += orbitSpeed * dt;
                const float X = cxp + orbitRX * std::cos(b.angle) + jx;
                const float Y = cyp + orbitRY * std::sin(b.angle) + jy;
                b.x += (X - b.x) * approach * dt;
                b.y += (Y - b.y) * approach * dt;
                b.r += 0.4f * dt;
            }
            // A bird leaving one side reappears exactly at the opposite edge, while the height is
            // clamped instead of wrapped.
            if (b.x < 0.0f)
                b.x = 1.0f;
            else if (b.x > 1.0f)
                b.x = 0.0f;
            b.y = std::clamp(b.y, skyMinY, skyMaxY);
        }
    }
    // Paused ticks return early, so the number rises only when the birds have been stepped.
    ++version;
}

} // namespace sorv::sim
