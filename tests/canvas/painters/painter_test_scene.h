#pragma once

// What the painter tests share: the moment their synthetic scenes start (a date in 2026, in
// seconds since 2001, the canvas's clock) and the row styles a picture of rows covers.

#include "look/sorv_vibe.h"

namespace sorv::painter_test {

inline constexpr double kStart = 820000000.0;
inline constexpr WaveformStyle kRowStyles[] = {WaveformStyle::watercolor, WaveformStyle::grass, WaveformStyle::calm};

} // namespace sorv::painter_test
