#pragma once

// The still of a post: the sketch's take layers drawn by the library card's waveform renderer in
// a fixed 1200 × 630 frame over the background of the app's current vibe. No text.

#include "look/rgba.h"
#include "look/sorv_vibe.h"
#include "store/model/waveform_layer.h"

#include <QImage>

#include <cstdint>
#include <vector>

namespace sorv {

inline constexpr int kPostStillWidth = 1200;
inline constexpr int kPostStillHeight = 630;

// `vibe` is the app's current one, not the one saved with the sketch; `color` the picked take
// colour, else the sketch's display colour. Any thread.
QImage renderPostStill(const std::vector<WaveformLayer>& layers, std::int64_t totalSamples, Rgba color, SorvVibe vibe);

} // namespace sorv
