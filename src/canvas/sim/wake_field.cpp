/*
 * Steps a row of damped springs, one per column, which the moving cursor catches, drags and loses
 * again once they stretch too far. tick() integrates the columns that are caught or still moving,
 * then publishes displacement and energy through `state` and `version`; wakePush() reads the
 * displacement back. The constructor sizes the per-column vectors from bucketCount and the loops
 * rely on those sizes, so that count must stay as built.
 */
#include "canvas/sim/wake_field.h"

#include "canvas/sim/sim_clock.h"

#include <algorithm>
#include <cmath>

namespace sorv::sim {

WakeField::WakeField(int count, float variance, double now)
    : bucketCount(std::max(count, 1)), perColumnVariance(variance), state(std::size_t(bucketCount) * 2, 0.0f),
      displacement(std::size_t(bucketCount), 0.0f), velocity(std::size_t(bucketCount), 0.0f),
      energy(std::size_t(bucketCount), 0.0f), attached(std::size_t(bucketCount), false),
      heights(std::size_t(bucketCount), 1.0f), lastTickAt(now), stiffnessScale(std::size_t(bucketCount), 1.0f)
{
    for (int i = 0; i < bucketCount; ++i) {
        // Depends on the index alone, so equal fields behave alike; a variance of 0.18 gives
        // factors from 0.82 to 1.18.
        const float s = std::sin(float(i) * 12.9898f + 78.233f) * 43758.547f;
        const float f = s - std::floor(s);
        stiffnessScale[std::size_t(i)] = 1.0f + perColumnVariance * 2.0f * (f - 0.5f);
    }
}

bool WakeField::settled() const
{
    for (std::size_t i = 0; i < velocity.size() && i < energy.size(); ++i)
        if (std::fabs(velocity[i]) > 0.001f || energy[i] > 0.001f)
            return false;
    return true;
}

void WakeField::tick(double cursorFrac, bool cursorHidden, const std::vector<float>* newHeights, double now)
{
    const int n = bucketCount;
    const double elapsed = now - lastTickAt;
    double dt = std::isnan(elapsed) ? maxIntegrationDt : std::min(elapsed, maxIntegrationDt);
    lastTickAt = now;

    if (newHeights && int(newHeights->size()) == n && n > 0) {
        for (int i = 0; i < n; ++i) {
            const float h = (*newHeights)[std::size_t(i)];
            heights[std::size_t(i)] = std::isfinite(h) ? std::clamp(h, 0.0f, 1.0f) : 0.0f;
        }
    }

    float col = 0.0f;
    bool jump = false;
    float lo = 0.0f, hi = -1.0f;
    int activeLo = 0, activeHi = -1; // empty
    if (!cursorHidden) {
        col = float(cursorFrac * double(n));
        const float prev = lastCursorCol.value_or(col);
        // A leap of over a quarter of the row (60 of 240 columns) lets go of the caught columns
        // instead of sweeping through those between.
        if (std::fabs(col - prev) > float(n) / 4.0f) {
            jump = true;
        } else {
            // Covers the whole path since the last tick, so a fast cursor skips no column: from 10
            // to 14.5 it spans columns 9 to 15.
            lo = std::min(prev, col) - attachRadius;
            hi = std::max(prev, col) + attachRadius;
            // Bounded before the conversion, so a cursor far off the timeline (or not a
            // number) cannot overflow the index.
            const float floorLo = std::floor(lo);
            const float ceilHi = std::ceil(hi);
            activeLo = floorLo >= 0.0f ? (floorLo > float(n) ? n : int(floorLo)) : 0;
            activeHi = ceilHi <= float(n - 1) ? (ceilHi < -1.0f ? -1 : int(ceilHi)) : n - 1;
        }
    }
    const bool canCatch = !cursorHidden && !jump;

    dt = std::max(dt, 0.001);
    const float dtf = float(dt);
    // energyDecayPerFrame counts per 1/60 s: a 0.05 s step is three such frames, 0.961 cubed or
    // about 0.89.
    const float decay = std::pow(energyDecayPerFrame, dtf * 60.0f);

    for (int i = 0; i < n; ++i) {
        const std::size_t u = std::size_t(i);
        float d = displacement[u];
        float v = velocity[u];
        float e = energy[u];
        bool att = attached[u];
        const bool inActive = i >= activeLo && i <= activeHi;
        if (!inActive && !att && std::fabs(d) <= 0.001f && std::fabs(v) <= 0.001f && e <= 0.001f)
            continue;

        if (jump) {
            att = false;
        } else if (!att && canCatch) {
            const float fi = float(i);
            if (lo <= fi && fi <= hi)
                att = true;
        }
        if (att) {
            // Low columns let go sooner: with the default bias, height 1 reaches 10 columns and
            // height 0 only 1.2.
            const float reach = maxStretchCols * (1.0f - heightReachBias + heightReachBias * heights[u]);
            if (std::fabs(d) > reach)
                att = false;
        }

        float target = 0.0f;
        float k = springK;
        if (!cursorHidden && att) {
            target = col - float(i);
            k = attachedSpringK;
        }
        const float a = (-(k * stiffnessScale[u]) * (d - target) - springDamping * v) / springMass;
        // The position uses the new velocity (semi-implicit Euler), which keeps the stiff attached
        // spring stable at the 0.05 s step.
        v += a * dtf;
        d += v * dtf;
        e = std::max(e * decay, std::min(std::fabs(v) * energyFromVelocity, energyCeiling));
        if (e < 0.001f)
            e = 0.0f;

        displacement[u] = d;
        velocity[u] = v;
        energy[u] = e;
        attached[u] = att;
    }

    // Forgotten while hidden, so that a returning cursor is not taken to have travelled from its
    // old place.
    if (cursorHidden)
        lastCursorCol.reset();
    else
        lastCursorCol = col;

    for (int i = 0; i < n; ++i) {
        state[std::size_t(2 * i)] = displacement[std::size_t(i)];
        state[std::size_t(2 * i + 1)] = energy[std::size_t(i)];
    }
    ++version;
}

float wakePush(const WakeField& f, float x)
{
    const int n = f.bucketCount;
    // Columns to timeline fraction: 6 of 240 columns make 0.025.
    return f.state[std::size_t(2 * wakeColumn(x, n))] / float(n);
}

} // namespace sorv::sim
