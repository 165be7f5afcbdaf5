/*
 * Turns a measured peak into a playback gain factor.
 */
#include "session/playback_gain.h"

#include <algorithm>

namespace sorv {

float normalizationGain(float peak, bool enabled)
{
    // The negated comparison also sends a NaN peak to gain 1.
    if (!enabled || !(peak > 0.001f))
        return 1.0f;
    return std::min(0.95f / peak, 16.0f);
}

} // namespace sorv
