#pragma once

// The playback loudness normalisation: the gain that brings a tape's peak up (or down) to just
// under full scale. Pure; any thread.

namespace sorv {

// min(0.95 / peak, 16) for a peak above 0.001; 1 for a quieter tape or with normalisation off.
float normalizationGain(float peak, bool enabled);

} // namespace sorv
