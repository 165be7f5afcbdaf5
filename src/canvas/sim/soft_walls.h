#pragma once

// The walls every drifting particle of the canvas keeps to, one axis at a time.

namespace sorv::sim {

// Pushes the velocity back inside when the position is within `margin` of an edge.
inline void softWall(float p, float& v, float margin, float strength, float dt)
{
    if (p < margin)
        v += (margin - p) * strength * dt;
    else if (p > 1.0f - margin)
        v -= (p - (1.0f - margin)) * strength * dt;
}

// Stops the position at the edge and bounces an outward velocity back at 30 %.
inline void hardWall(float& p, float& v)
{
    if (p < 0.0f) {
        p = 0.0f;
        if (v < 0.0f)
            v *= -0.3f;
    } else if (p > 1.0f) {
        p = 1.0f;
        if (v > 0.0f)
            v *= -0.3f;
    }
}

} // namespace sorv::sim
