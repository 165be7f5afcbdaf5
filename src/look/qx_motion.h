#pragma once

// The family kit's hand-driven motion pieces: spring, pulse, easing step, seeded generator
// and a fixed-size particle ring. Plain values; only the particle and glow painters need a
// QPainter.

#include "look/rgba.h"

#include <array>
#include <cstdint>

class QPainter;
class QRectF;

namespace sorv {

struct QXSpring {
    float v = 0, vel = 0, target = 0, omega = 0, zeta = 0;

    static QXSpring make(float value, float omega, float zeta) { return QXSpring{value, 0, value, omega, zeta}; }
    void reset(float value)
    {
        v = value;
        vel = 0;
        target = 1;
        omega = 26;
        zeta = 0.5f;
    }
    // Steps longer than 0.033 s count as 0.033 s, which keeps the integration stable.
    void step(float dt)
    {
        const float h = dt < 0.033f ? dt : 0.033f;
        vel = vel + h * (-omega * omega * (v - target) - vel * 2 * zeta * omega);
        v = v + h * vel;
    }
};

struct QXPulse {
    float t = 0;
    float decay = 0.3f;

    static QXPulse make(float decay) { return QXPulse{0, decay}; }
    void fire() { t = 1; }
    void tick(float dt)
    {
        if (t > 0) {
            const float d = decay > 0 ? decay : 0.3f;
            const float next = t - dt / d;
            t = next > 0 ? next : 0;
        }
    }
};

inline void qxApproach(float& value, float target, float rate, float dt)
{
    const float k = rate * dt < 1 ? rate * dt : 1;
    value = value + k * (target - value);
}

// xorshift32; a zero seed would stay zero forever, so it becomes 0x12345.
struct QXRng {
    std::uint32_t state;

    explicit QXRng(std::uint32_t seed) : state(seed == 0 ? 0x12345u : seed) {}
    // 0…1 inclusive.
    float next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return float(state & 0xFFFFFFu) / 16777215.0f;
    }
};

struct QXParticles {
    static constexpr int kCapacity = 512;
    struct P {
        float x = 0, y = 0, vx = 0, vy = 0, life = 0, maxLife = 1, size = 1;
        Rgba color = Rgba::white(1.0);
        bool alive = false;
    };

    std::array<P, kCapacity> p{};
    int cursor = 0;
    QXRng rng{0xBEEF};

    // ("emit" is a Qt keyword macro, hence the longer name.)
    void emitParticles(int n, float x, float y, float vx, float vy, float spread, float life, float size, Rgba color);
    void update(float dt);
    // Additive: live particles as squares shrinking and fading with their life.
    void draw(QPainter& painter) const;
};

// Additive rings around `rect`, fading outward; nothing at an intensity of 0.01 or less.
void qxGlow(QPainter& painter, const QRectF& rect, Rgba color, int rings, double spread, float intensity);

} // namespace sorv
