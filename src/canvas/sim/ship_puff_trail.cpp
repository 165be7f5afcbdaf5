/*
 * Runs puffs, shots, wreckage and ship states from ship positions that the caller supplies each
 * tick. Puffs, shots and debris live in fixed arrays used as rings, so a new entry overwrites the
 * slot at its head index. Shots move before the ships are stepped: a hit marks its ship as
 * exploding, and that ship's respawn timer starts counting in the same tick, while a newly fired
 * shot first moves in the next one. Positions are never written here; dodge offsets and respawn
 * events carry the results out.
 */
#include "canvas/sim/ship_puff_trail.h"

#include "canvas/sim/flow_noise.h"
#include "canvas/sim/sim_clock.h"
#include "canvas/sim/soft_walls.h"
#include "canvas/sim/wake_field.h"

#include <algorithm>
#include <cmath>

namespace sorv::sim {

namespace {

// Integer seeds built from counters and indices make the choices repeatable for the same sequence
// of ticks.
float h(int n)
{
    return hash01(float(n));
}

} // namespace

ShipPuffTrail::ShipPuffTrail(int cap, int shipCount, int projectileCapacity, int debrisCapacity)
    : capacity(std::max(cap, 4)), puffs(std::size_t(capacity)), ships(std::size_t(std::max(shipCount, 1))),
      projectiles(std::size_t(std::max(projectileCapacity, 4))), debris(std::size_t(std::max(debrisCapacity, 8))),
      dodgeOffsets(ships.size())
{
    // First shots are staggered: 0.6 for ship 0, 1.5 for ship 1, 2.4 for ship 2.
    for (std::size_t i = 0; i < ships.size(); ++i)
        ships[i].nextFireT = double(0.6f + 0.9f * float(i));
}

void ShipPuffTrail::tick(double now, const WakeField* wake, const std::vector<Vec2f>& positions, bool active)
{
    if (!active) {
        // Moving the clock along while inactive keeps the hidden time out of the first active
        // step.
        lastTickAt = now;
        return;
    }
    const float dt = float(clampedStep(now, lastTickAt));
    lastTickAt = now;
    const float t = float(flowTime(now));
    // Ships without a position, and positions without a ship, are left out of dodging and ship
    // stepping.
    const int n = int(std::min(ships.size(), positions.size()));

    stepPuffs(dt, t, wake);
    stepProjectiles(dt, positions);
    stepDebris(dt);
    computeDodges(dt, n, positions);
    stepShips(now, dt, n, positions);
    ++version;
}

// Nothing in this step clears alive: a puff stays until the emitter in stepShips reuses its slot.
void ShipPuffTrail::stepPuffs(float dt, float t, const WakeField* wake)
{
    if (separation > 0.0f) {
        const float r2 = separationRadius * separationRadius;
        for (std::size_t i = 0; i < puffs.size(); ++i) {
            if (!puffs[i].alive)
                continue;
            for (std::size_t j = i + 1; j < puffs.size(); ++j) {
                if (!puffs[j].alive)
                    continue;
                const float dx = puffs[i].x - puffs[j].x;
                const float dy = puffs[i].y - puffs[j].y;
                const float d2 = dx * dx + dy * dy;
                if (!(d2 < r2))
                    continue;
                const float dist = std::max(std::sqrt(d2), 0.0001f);
                const float k = separation * (1.0f - dist / separationRadius) * dt;
                const float ix = dx / dist * k;
                const float iy = dy / dist * k;
                // Equal and opposite changes leave the pair's total velocity as it was.
                puffs[i].vx += ix;
                puffs[i].vy += iy;
                puffs[j].vx -= ix;
                puffs[j].vy -= iy;
            }
        }
    }

    const bool breeze = wakeReadable(wake);
    // Exponential damping gives the same decay for one step as for two half steps; at dt = 0.02 it
    // keeps about 79% of the velocity.
    const float damping = std::exp(-viscosity * dt);
    for (Puff& p : puffs) {
        if (!p.alive)
            continue;
        // spawnAge is a fraction, not seconds: it runs from 0 to 1 over spawnFadeIn.
        if (p.spawnAge < 1.0f)
            p.spawnAge = std::min(p.spawnAge + dt / spawnFadeIn, 1.0f);
        const FlowVector f = flowNoise(p.x, p.y, t);
        p.vx += (f.fx * convectSpeed - p.vx) * drag * dt;
        p.vy += (f.fy * convectSpeed - p.vy) * drag * dt;
        // With no readable wake the push is 0, which falls into the recovery branch below.
        const float push = breeze ? wakePush(*wake, p.x) : 0.0f;
        if (std::fabs(push) <= 0.002f) {
            p.traction = std::min(p.traction + tractionRecover * dt, 1.0f);
        } else {
            p.vx += push * breezeForce * p.traction * dt;
            p.traction = std::max(p.traction - tractionDeplete * dt, 0.0f);
        }
        softWall(p.x, p.vx, edgeMargin, edgeStrength, dt);
        softWall(p.y, p.vy, edgeMargin, edgeStrength, dt);
        p.vx *= damping;
        p.vy *= damping;
        p.x += p.vx * dt;
        p.y += p.vy * dt;
        hardWall(p.x, p.vx);
        hardWall(p.y, p.vy);
    }
}

void ShipPuffTrail::stepProjectiles(float dt, const std::vector<Vec2f>& positions)
{
    for (Projectile& s : projectiles) {
        if (!s.alive)
            continue;
        s.x += s.vx * dt;
        s.y += s.vy * dt;
        s.ttl -= dt;
        for (std::size_t i = 0; i < positions.size(); ++i) {
            const int idx = int(i);
            if (idx == s.shooter)
                continue;
            // A position beyond the ship list still stops a shot, but has no state to explode.
            // Ships already exploding let shots through.
            const bool exists = i < ships.size();
            if (exists && ships[i].lifecycle == Lifecycle::exploding)
                continue;
            const float dx = s.x - positions[i].x;
            const float dy = s.y - positions[i].y;
            // hitR2 is a squared distance, so the hit radius is about 0.019. The test comes before
            // the expiry check, so a shot can still hit in its last tick.
            if (dx * dx + dy * dy < hitR2) {
                s.alive = false;
                if (exists)
                    explode(idx, positions[i].x, positions[i].y, s.vx, s.vy);
                break;
            }
        }
        if (s.alive && !(s.ttl > 0.0f && s.x >= -0.05f && s.x <= 1.05f && s.y >= -0.05f && s.y <= 1.05f))
            s.alive = false;
    }
}

void ShipPuffTrail::stepDebris(float dt)
{
    const float damping = std::exp(-debrisViscosity * dt);
    // Life starts at 1 and loses dt / debrisTTL per tick, so a piece lasts about 1.4 s; the floor
    // keeps a zero debrisTTL from dividing by zero.
    const float fade = dt / std::max(debrisTTL, 0.05f);
    for (ShipDebris& d : debris) {
        if (!d.alive)
            continue;
        d.x += d.vx * dt;
        d.y += d.vy * dt;
        d.angle += d.angularVel * dt;
        d.vx *= damping;
        d.vy *= damping;
        d.life -= fade;
        if (d.life <= 0.0f)
            d.alive = false;
    }
}

// Offsets are rebuilt from zero each tick and summed over the live shots, so they are
// displacements for this tick only. For each shot and ship the code finds the closest approach and
// pushes the ship sideways, away from the shot's line, more strongly the sooner and nearer the
// pass is.
void ShipPuffTrail::computeDodges(float dt, int n, const std::vector<Vec2f>& positions)
{
    std::fill(dodgeOffsets.begin(), dodgeOffsets.end(), Vec2f{});
    if (n <= 0)
        return;
    for (const Projectile& s : projectiles) {
        if (!s.alive)
            continue;
        const float v2 = s.vx * s.vx + s.vy * s.vy;
        // A nearly still shot has no usable direction and would make the divisions by speed and v2
        // blow up.
        if (v2 < 0.000001f)
            continue;
        const float speed = std::sqrt(v2);
        const float mx = -s.vy / speed;
        const float my = s.vx / speed;
        for (int k = 0; k < n; ++k) {
            if (k == s.shooter)
                continue;
            const Vec2f q = positions[std::size_t(k)];
            // Time until the shot is closest to the ship, negative once it has passed. A shot at
            // (0.3, 0.5) with vx = 0.18 reaches a ship at (0.39, 0.54) after 0.5 s and misses by
            // 0.04; the weights 0.29 and 0.5 then give a push of about 0.026 * dt in +y.
            const float tau = (s.vx * (q.x - s.x) + s.vy * (q.y - s.y)) / v2;
            if (!(tau >= 0.0f && tau <= dodgeLookahead))
                continue;
            const float ox = q.x - (s.x + s.vx * tau);
            const float oy = q.y - (s.y + s.vy * tau);
            const float dist = std::sqrt(ox * ox + oy * oy);
            if (!(dist <= dodgeRadius))
                continue;
            // The sign picks the side the ship is already on; a dead-centre pass takes the
            // positive side.
            const float side = (mx * ox + my * oy) >= 0.0f ? 1.0f : -1.0f;
            const float w = std::max(1.0f - tau / dodgeLookahead, 0.0f) * std::max(1.0f - dist / dodgeRadius, 0.0f) *
                dodgeStrength * dt;
            dodgeOffsets[std::size_t(k)].x += mx * side * w;
            dodgeOffsets[std::size_t(k)].y += my * side * w;
        }
    }
}

void ShipPuffTrail::stepShips(double now, float dt, int n, const std::vector<Vec2f>& positions)
{
    for (int s = 0; s < n; ++s) {
        ShipState& ship = ships[std::size_t(s)];
        const Vec2f pos = positions[std::size_t(s)];
        if (ship.lifecycle == Lifecycle::alive) {
            if (ship.targetIndex == s || ship.targetIndex < 0 || ship.targetIndex >= n) {
                ++fireSeq;
                // An offset of pick + 1 skips the ship itself: with n = 4, s = 2 and a hash of
                // 0.5, pick is 1 and the target is ship 0. A lone ship can only get itself, and
                // the distance test below then leaves its heading alone.
                const int pick = int(h(fireSeq + 17 * s) * float(std::max(n, 2) - 1));
                ship.targetIndex = (s + pick + 1) % n;
            }
            const Vec2f target = positions[std::size_t(ship.targetIndex)];
            const float dx = target.x - pos.x;
            const float dy = target.y - pos.y;
            if (dx * dx + dy * dy > 0.0000001f) {
                float e = std::atan2(dy, dx) - ship.heading;
                // Wrapping the error makes the ship turn the short way: from 3.0 toward -3.0 the
                // error is 0.283, not -6. headingEase is a share per tick and is not scaled by dt.
                while (e > 3.1415925f)
                    e -= 6.283185f;
                while (e < -3.1415925f)
                    e += 6.283185f;
                ship.heading += e * headingEase;
            }

            const float mx = pos.x - ship.prevX;
            const float my = pos.y - ship.prevY;
            ship.distSinceEmit += std::sqrt(mx * mx + my * my);
            // At most one puff leaves per tick, and the remainder carries over: a move of 0.04
            // from zero emits one puff and leaves 0.022, enough for another next tick.
            if (ship.distSinceEmit >= emitDistance) {
                const float c = std::cos(ship.heading);
                const float sn = std::sin(ship.heading);
                const float r = h(s + 31 * head);
                const float j = (r - 0.5f) * 0.012f;
                Puff& p = puffs[std::size_t(head)];
                // The puff starts behind the ship and drifts slowly along the heading, with a
                // sideways part j. One hash value sets j, size and seed, so these vary together.
                p.x = pos.x - 0.014f * c;
                p.y = pos.y - 0.014f * sn;
                p.vx = 0.008f * c - sn * j;
                p.vy = 0.008f * sn + c * j;
                p.sizeScale = sizeMin + (sizeMax - sizeMin) * r;
                p.seed = r;
                p.spawnAge = 0.0f;
                p.alive = true;
                p.traction = 1.0f;
                head = (head + 1) % int(puffs.size());
                ship.distSinceEmit -= emitDistance;
            }

            // A lone ship never fires, having nobody to aim at. The shot follows the current
            // heading, which may still lag the target; a new target is chosen only afterwards.
            if (n != 1 && ship.nextFireT <= now) {
                ++fireSeq;
                const float r1 = h(5 * fireSeq + 11 * s);
                const float r2 = h(13 * fireSeq + 7 * s) * float(n - 1);
                Projectile& shot = projectiles[std::size_t(projectileHead)];
                shot.x = pos.x;
                shot.y = pos.y;
                shot.vx = std::cos(ship.heading) * projectileSpeed;
                shot.vy = std::sin(ship.heading) * projectileSpeed;
                shot.ttl = projectileTTL;
                shot.alive = true;
                shot.shooter = s;
                projectileHead = (projectileHead + 1) % int(projectiles.size());
                ship.nextFireT = now + double(fireIntervalMin + (fireIntervalMax - fireIntervalMin) * r1);
                ship.targetIndex = (s + int(r2) + 1) % n;
            }
            ship.prevX = pos.x;
            ship.prevY = pos.y;
        } else {
            ship.respawnTimer -= dt;
            if (ship.respawnTimer <= 0.0f) {
                // The point must be taken before respawnSeq advances, since respawnPoint hashes
                // that counter.
                const auto [x, y] = respawnPoint(s);
                const float r = h(respawnSeq + s);
                respawnEvents.push_back(RespawnEvent{s, x, y});
                ship.nextFireT = (now + 1.6) + double(r * 1.6f);
                ++respawnSeq;
                ship.lifecycle = Lifecycle::alive;
                ship.distSinceEmit = 0.0f;
                // Starting from the respawn point keeps the jump from the wreck to the edge out of
                // the distance that emits puffs.
                ship.prevX = x;
                ship.prevY = y;
            }
        }
    }
}

// Calling this again for a ship already exploding restarts its timer and throws more debris.
void ShipPuffTrail::explode(int i, float x, float y, float vx, float vy)
{
    if (i < 0 || i >= int(ships.size()))
        return;
    ShipState& ship = ships[std::size_t(i)];
    ship.lifecycle = Lifecycle::exploding;
    ship.respawnTimer = explodeDuration;
    ship.distSinceEmit = 0.0f;
    // Debris fans out around the shot's direction of travel, or around angle 0 when the velocity
    // is nearly zero.
    const float base = std::sqrt(vx * vx + vy * vy) > 0.0001f ? std::atan2(vy, vx) : 0.0f;
    for (int k = 0; k < debrisPerExplosion; ++k) {
        const int q = debrisHead;
        // A hash of 0.5 sends a piece straight along base at speed 0.12 with no spin and length
        // 0.0675.
        const float a = base + (h(q + 41 * i + k) - 0.5f) * 1.4f;
        const float v = h(q + 1 + 13 * i + k) * 0.12f + 0.06f;
        const float spin = (h(q + 2 + 23 * i + k) - 0.5f) * 4.8f;
        const float length = h(q + 3 + 29 * i + k) * 0.045f + 0.045f;
        debris[std::size_t(q)] = ShipDebris{x, y, v * std::cos(a), v * std::sin(a), a, spin, length, 1.0f, true};
        debrisHead = (q + 1) % int(debris.size());
    }
}

std::pair<float, float> ShipPuffTrail::respawnPoint(int i) const
{
    const int q = respawnSeq;
    // The mask keeps the edge within 0 to 3 even if the hash reaches 1, where 4 wraps to 0. The
    // returned points lie 0.12 outside the unit square, so ships come in from beyond it.
    const int edge = int(h(q + 31 * i) * 4.0f) & 3;
    const float u = h(q + 47 * i) * 0.7f + 0.15f;
    switch (edge) {
    case 0:
        return {-0.12f, u};
    case 1:
        return {1.12f, u};
    case 2:
        return {u, -0.12f};
    default:
        return {u, 1.12f};
    }
}

} // namespace sorv::sim
