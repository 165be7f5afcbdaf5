/*
 * Moves each bee through two states: wandering along slow sine paths around the view's centre, and
 * inspecting, when it circles the cursor or a neighbour. One timer per bee serves both states, as
 * the rest before the next inspection and as the time left in the current one. Targets are never
 * jumped to; a bee closes part of the gap each tick. Start values and personalities come from the
 * index alone, so equal counts start alike.
 */
#include "canvas/sim/bee_swarm.h"

#include "canvas/sim/sim_clock.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace sorv::sim {

const BeeSwarm::BeePersonality& BeeSwarm::preset(int index)
{
    static const std::array<BeePersonality, 4> presets = {{
        {0.7f, 1.6f, 0.8f, 0.7f, 0.7f, 0.004f, 0.9f, 0.8f},
        {0.95f, 1.1f, 1.0f, 1.2f, 1.1f, 0.02f, 1.5f, 1.1f},
        {0.45f, 1.5f, 1.7f, 1.4f, 1.5f, 0.034f, 2.7f, 1.5f},
        {1.3f, 0.95f, 1.1f, 1.0f, 1.0f, 0.003f, 1.0f, 0.9f},
    }};
    // The second modulo brings negative indices into range: -1 gives preset 3.
    return presets[std::size_t(((index % 4) + 4) % 4)];
}

BeeSwarm::BeeSwarm(int n) : count(std::max(n, 1)), bees(std::size_t(count))
{
    for (int i = 0; i < count; ++i) {
        Bee& b = bees[std::size_t(i)];
        const float fi = float(i);
        b.x = std::sin(2.2f * fi) * 0.3f + 0.5f;
        b.y = 0.45f;
        b.phase = 2.2f * fi;
        b.angle = 1.7f * fi;
        // Staggers the first inspections: bee 0 may start at once, bee 3 only after 1.5 s.
        b.timer = 0.5f * fi;
        b.p = preset(i);
        // Scaling by a hash of the index sets bees with the same preset apart, such as 0 and 4.
        b.p.orbit *= hash01(fi + 23.0f) * 0.2f + 0.9f;
        b.p.speed *= hash01(fi + 11.0f) * 0.2f + 0.9f;
        b.p.wobbleAmp *= hash01(fi) * 0.3f + 0.85f;
    }
}

BeeSwarm::Reach BeeSwarm::reach(double halfSpan) const
{
    const float hw = std::max(float(halfSpan), 0.02f);
    // A narrow view shrinks the paths so bees stay near it. With default radii, a half span of 0.5
    // hits every cap (0.3, 0.22, 0.055, 0.035), while 0.05 gives 0.035, 0.0275, 0.03 and 0.0225.
    return Reach{std::min(0.7f * hw, 0.3f), std::min(0.55f * hw, 0.22f), std::min(orbitRX, 0.6f * hw),
                 std::min(orbitRY, 0.45f * hw)};
}

int BeeSwarm::nearestNeighbour(int i) const
{
    int best = -1;
    // Starting from the squared radius makes the one comparison below do both jobs, range limit
    // and best so far, without a square root.
    float bestD2 = peerRadius * peerRadius;
    const Bee& me = bees[std::size_t(i)];
    for (int j = 0; j < count; ++j) {
        if (j == i)
            continue;
        const float dx = bees[std::size_t(j)].x - me.x;
        const float dy = bees[std::size_t(j)].y - me.y;
        const float d2 = dx * dx + dy * dy;
        if (d2 < bestD2) {
            bestD2 = d2;
            best = j;
        }
    }
    return best;
}

void BeeSwarm::tick(double now, std::optional<double> cursor, bool active, double centreX, double centreY,
                    double halfSpan)
{
    // An idle swarm leaves lastTickAt alone, so the whole pause reaches clampedStep on the next
    // active tick.
    if (!active || count < 1)
        return;
    const float dt = float(clampedStep(now, lastTickAt));
    lastTickAt = now;
    const float t = float(flowTime(now));
    const bool hasCursor = cursor.has_value();
    const float cur = hasCursor ? float(*cursor) : 0.0f;
    const auto [ax, ay, rx, ry] = reach(halfSpan);
    const float cx = float(centreX);
    const float cy = float(centreY);

    // Bees are updated in place: one that follows a lower index sees this tick's position, one
    // that follows a higher index sees the previous tick's.
    for (int i = 0; i < count; ++i) {
        Bee& b = bees[std::size_t(i)];
        const float fi = float(i);
        float timer = b.timer - dt;
        const float wx = b.p.wobbleAmp * std::sin(1.3f * b.phase + 0.7f * t * b.p.wobbleFreq);
        const float wy = b.p.wobbleAmp * std::sin(2.1f * b.phase + 0.9f * t * b.p.wobbleFreq);

        bool wander = true;
        if (b.inspecting && (!hasCursor || timer <= 0.0f)) {
            b.inspecting = false;
            // Rest before the next inspection, longer for higher indices: bee 2 waits 1.7 * 6 =
            // 10.2 s by default. The bee wanders from this same tick on.
            timer = (fi / 2.0f + 0.7f) * wanderSeconds;
            b.focus = -1;
        } else if (b.inspecting) {
            wander = false;
            b.focusTimer -= dt;
            if (b.focusTimer <= 0.0f) {
                b.focusTimer = (0.6f * fi + 0.7f) * focusSwapSeconds;
                // Alternates between cursor and neighbour. If no neighbour is in range the focus
                // stays -1, and the bee keeps circling the cursor until the next swap.
                b.focus = b.focus == -1 ? nearestNeighbour(i) : -1;
            }
            float ox = cur, oy = cy;
            if (b.focus >= 0 && b.focus < count) {
                ox = bees[std::size_t(b.focus)].x;
                oy = bees[std::size_t(b.focus)].y;
            }
            b.angle += b.p.speed * orbitSpeed * dt;
            const float tx = ox + rx * std::cos(b.angle) * b.p.orbit + wx;
            const float ty = oy + ry * std::sin(b.angle) * b.p.orbit + wy;
            const float rate = b.p.approach * approach;
            b.x += (tx - b.x) * rate * dt;
            b.y += (ty - b.y) * rate * dt;
        } else if (hasCursor && std::fabs(b.x - cur) < b.p.proximity * proximityRadius && timer <= 0.0f) {
            wander = false;
            timer = (0.4f * fi + 0.8f) * b.p.inspect * inspectSeconds;
            // Starts the orbit at the angle where the bee already is, so it does not cut across
            // the cursor. The bee holds its place for this one tick.
            b.angle = std::atan2(b.y - cy, b.x - cur);
            b.focusTimer = focusSwapSeconds;
            b.inspecting = true;
            b.focus = -1;
        }

        if (wander) {
            const float tx = cx + ax * std::sin(0.1f * t + b.phase) + wx;
            const float ty = cy + ay * std::sin(0.14f * t + 1.7f * b.phase) + wy;
            const float rate = approach * 0.4f * b.p.wander;
            b.x += (tx - b.x) * rate * dt;
            b.y += (ty - b.y) * rate * dt;
        }
        b.x = clamp01(b.x);
        b.y = clamp01(b.y);
        b.timer = timer;
    }
    ++version;
}

void BeeSwarm::applyNudges(const std::vector<Vec2f>& offsets)
{
    const std::size_t n = std::min(offsets.size(), bees.size());
    for (std::size_t i = 0; i < n; ++i) {
        const Vec2f o = offsets[i];
        if (o.x == 0.0f && o.y == 0.0f)
            continue;
        bees[i].x = std::clamp(bees[i].x + o.x, 0.0f, 1.0f);
        bees[i].y = std::clamp(bees[i].y + o.y, 0.0f, 1.0f);
    }
}

void BeeSwarm::respawn(int index, float x, float y)
{
    if (index < 0 || index >= count)
        return;
    Bee& b = bees[std::size_t(index)];
    b.x = x;
    b.y = y;
    b.inspecting = false;
    // Half a wander period, 3 s by default, must pass before the bee can inspect again.
    b.timer = wanderSeconds * 0.5f;
    b.focus = -1;
}

} // namespace sorv::sim
