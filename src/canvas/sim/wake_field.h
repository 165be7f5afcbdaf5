#pragma once

// The cursor's wake: a row of spring-mounted columns over the timeline that the play cursor
// catches and drags. Readers take `bucketCount` and the interleaved `state` (displacement,
// energy per column); `version` moves once per tick.

#include <cstdint>
#include <optional>
#include <vector>

namespace sorv::sim {

class WakeField {
public:
    // `now`: the construction moment, seconds since the reference date.
    WakeField(int bucketCount, float perColumnVariance, double now);

    // heights: nullptr, or one height per column (any other length is ignored).
    void tick(double cursorFrac, bool cursorHidden, const std::vector<float>* heights, double now);
    // True when no column moves or glows (each as still as a column the tick skips): further
    // ticks with the cursor and heights as they are change nothing a reader would show.
    bool settled() const;

    int bucketCount;
    float perColumnVariance;
    std::uint64_t version = 0;
    std::vector<float> state;

    std::vector<float> displacement;
    std::vector<float> velocity;
    std::vector<float> energy;
    std::vector<bool> attached;
    std::vector<float> heights;
    double lastTickAt;
    std::optional<float> lastCursorCol;

    float springK = 64.0f;
    float attachedSpringK = 200.0f;
    float springDamping = 4.0f;
    float springMass = 1.0f;
    float attachRadius = 1.0f;
    float maxStretchCols = 10.0f;
    float heightReachBias = 0.88f;
    float energyFromVelocity = 0.15f;
    float energyDecayPerFrame = 0.961f;
    float energyCeiling = 1.5f;
    double maxIntegrationDt = 0.05;

    std::vector<float> stiffnessScale;
};

// True when a reader may take the field's state: present, with at least one column and a full
// `state` (a displacement and an energy per column).
inline bool wakeReadable(const WakeField* f)
{
    return f && f->bucketCount >= 1 && f->state.size() >= std::size_t(f->bucketCount) * 2;
}

// The breeze a drifting item at timeline fraction x feels: its column's displacement as a
// fraction of the timeline. The field must be readable.
float wakePush(const WakeField& f, float x);

} // namespace sorv::sim
