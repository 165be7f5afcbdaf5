#pragma once

// The generated sketches of the design showcase: the demo screen's sketch and the catalogue's
// thumbnail layers. Pure; any thread.

#include "store/model/sorv_recording.h"

#include <QUuid>

#include <vector>

namespace sorv {

// "Demo · Sorv": 6 s at 44.1 kHz with three layers of 240 strokes, never stored.
SorvRecording makeDemoRecording(const QUuid& id, Date now);

// Stroke i of a demo layer with step k and phase p: |sin(x + p)| × (0.45 cos(0.3x + p) + 0.55)
// at x = i·k, raised to at least 0.05 and at most 1.
float demoStrokeAmplitude(int i, double step, double phase);

// The three layers every catalogue thumbnail draws (48 kHz, 288000 samples in all).
std::vector<WaveformLayer> thumbLayers(Date now);
inline constexpr std::int64_t kThumbTotalSamples = 288000;

} // namespace sorv
