#pragma once

// The strokes of a take's segment that brought no level batch, measured from the tape itself.
// Pure; any thread (the tape's recorded frames only).

#include "store/model/waveform_stroke.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace sorv {

class SorvTape;

// 18 strokes per second of take, at least 8.
std::int64_t fallbackStrokeCount(std::int64_t frames, double sampleRate);

// Strokes of frames [from, to) of a tape (each the mean of max(|L|, |R|) over its bucket, the
// loudest bucket 1) and the largest absolute sample among them.
std::pair<std::vector<WaveformStroke>, float> segmentStrokes(const SorvTape& tape, std::int64_t from, std::int64_t to,
                                                             std::int64_t count);

} // namespace sorv
