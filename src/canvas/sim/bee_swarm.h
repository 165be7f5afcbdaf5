#pragma once

// A handful of individuals that wander about the visible canvas and circle the tape cursor
// (or a neighbour) for a while when they come near it. Drives the meadow's bees and the
// sorv vibe's ships.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace sorv::sim {

struct Vec2f {
    float x = 0.0f;
    float y = 0.0f;
    friend bool operator==(const Vec2f&, const Vec2f&) = default;
};

class BeeSwarm {
public:
    struct BeePersonality {
        float approach, orbit, speed, proximity, inspect, wobbleAmp, wobbleFreq, wander;
    };
    struct Bee {
        float x = 0.0f;
        float y = 0.0f;
        float phase = 0.0f;
        float angle = 0.0f;
        bool inspecting = false;
        float timer = 0.0f;
        int focus = -1;
        float focusTimer = 0.0f;
        BeePersonality p{};
    };

    static const BeePersonality& preset(int index); // index mod 4

    // How far bees wander around the view's centre (ax, ay) and the radii they circle at
    // (rx, ry), for the half of the content the view shows.
    struct Reach {
        float ax, ay, rx, ry;
    };
    Reach reach(double halfSpan) const;

    explicit BeeSwarm(int count);

    // cursor: the tape cursor as a fraction of the timeline, or none. centreX/centreY: the
    // view's camera, already clamped to [halfSpan, 1 - halfSpan].
    void tick(double now, std::optional<double> cursor, bool active, double centreX, double centreY, double halfSpan);
    // Dodge nudges from the ship trail; does not move the version.
    void applyNudges(const std::vector<Vec2f>& offsets);
    // Puts a respawned ship back at (x, y), wandering.
    void respawn(int index, float x, float y);

    // Nearest other bee within peerRadius (lowest index on a tie), or -1.
    int nearestNeighbour(int i) const;

    int count;
    std::vector<Bee> bees;
    double lastTickAt = 0.0;
    std::uint64_t version = 0;

    float approach = 2.2f;
    float orbitSpeed = 2.4f;
    float orbitRX = 0.055f;
    float orbitRY = 0.035f;
    float inspectSeconds = 4.0f;
    float wanderSeconds = 6.0f;
    float proximityRadius = 0.12f;
    float focusSwapSeconds = 2.0f;
    float peerRadius = 0.18f;
};

} // namespace sorv::sim
