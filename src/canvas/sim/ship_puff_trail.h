#pragma once

// The sorv vibe's fleet: soft paint puffs behind every ship, shots, hits, wrecks and
// respawns. Ship positions come from the ship swarm (a BeeSwarm); the trail hands back dodge
// offsets and respawn events that the owner applies to that swarm.

#include "canvas/sim/bee_swarm.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace sorv::sim {

class WakeField;

class ShipPuffTrail {
public:
    enum class Lifecycle : int { alive = 0, exploding = 1 };

    struct Puff {
        float x = 0, y = 0, vx = 0, vy = 0;
        float sizeScale = 1;
        float seed = 0;
        float spawnAge = 0;
        bool alive = false;
        float traction = 1;
    };
    struct ShipState {
        float prevX = 0.5f, prevY = 0.45f;
        float heading = 0;
        float distSinceEmit = 0;
        double nextFireT = 0;
        int targetIndex = -1;
        Lifecycle lifecycle = Lifecycle::alive;
        float respawnTimer = 0;
    };
    struct Projectile {
        float x = 0, y = 0, vx = 0, vy = 0, ttl = 0;
        bool alive = false;
        int shooter = 0;
    };
    struct ShipDebris {
        float x = 0, y = 0, vx = 0, vy = 0, angle = 0, angularVel = 0, length = 0, life = 0;
        bool alive = false;
    };
    struct RespawnEvent {
        int index = 0;
        float x = 0, y = 0;
    };

    ShipPuffTrail(int capacity, int shipCount, int projectileCapacity, int debrisCapacity);

    // `active` while the sorv vibe shows; an inactive tick only moves lastTickAt.
    void tick(double now, const WakeField* wakeField, const std::vector<Vec2f>& shipPositions, bool active);

    void explode(int index, float x, float y, float vx, float vy);
    std::pair<float, float> respawnPoint(int index) const;

    int capacity;
    std::vector<Puff> puffs;
    std::vector<ShipState> ships;
    std::vector<Projectile> projectiles;
    std::vector<ShipDebris> debris;
    std::vector<Vec2f> dodgeOffsets;
    std::vector<RespawnEvent> respawnEvents; // the owner empties it after each tick
    int head = 0;
    int projectileHead = 0;
    int debrisHead = 0;
    int respawnSeq = 0;
    int fireSeq = 0;
    double lastTickAt = 0.0;
    std::uint64_t version = 0;

    float emitDistance = 0.018f;
    float spawnFadeIn = 0.35f;
    int fadeOutSlots = 12;
    float sizeMin = 0.55f, sizeMax = 1.85f;
    float headingEase = 0.22f;
    float drag = 1.4f;
    float viscosity = 12.0f;
    float convectSpeed = 0.0035f;
    float breezeForce = 0.6f;
    float tractionDeplete = 1.2f, tractionRecover = 0.4f;
    float separation = 0.55f, separationRadius = 0.13f;
    float edgeMargin = 0.06f, edgeStrength = 9.0f;
    float fireIntervalMin = 1.6f, fireIntervalMax = 4.8f;
    float projectileSpeed = 0.18f, projectileTTL = 3.5f;
    float hitR2 = 0.00035f;
    float dodgeLookahead = 0.7f, dodgeRadius = 0.08f, dodgeStrength = 0.18f;
    float explodeDuration = 0.9f;
    int debrisPerExplosion = 5;
    float debrisTTL = 1.4f, debrisViscosity = 0.8f;

private:
    void stepPuffs(float dt, float t, const WakeField* wake);
    void stepProjectiles(float dt, const std::vector<Vec2f>& positions);
    void stepDebris(float dt);
    void computeDodges(float dt, int n, const std::vector<Vec2f>& positions);
    void stepShips(double now, float dt, int n, const std::vector<Vec2f>& positions);
};

} // namespace sorv::sim
