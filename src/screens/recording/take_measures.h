#pragma once

// Measures of a take's audio: playback loudness normalisation and the fallback strokes of a
// segment that brought no level batch. Pure; any thread (the tape's recorded frames only).

#include "store/waveform_stroke.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace sorv {

class SorvTape;

// min(0.95 / peak, 16) for a peak above 0.001; 1 for a quieter tape or with normalisation off.
float normalizationGain(float peak, bool enabled);

// 18 strokes per second of take, at least 8.
std::int64_t fallbackStrokeCount(std::int64_t frames, double sampleRate);

// Strokes of frames [from, to) of a tape (each the mean of max(|L|, |R|) over its bucket, the
// loudest bucket 1) and the largest absolute sample among them.
std::pair<std::vector<WaveformStroke>, float> segmentStrokes(const SorvTape& tape, std::int64_t from, std::int64_t to,
                                                             std::int64_t count);

} // namespace sorv
