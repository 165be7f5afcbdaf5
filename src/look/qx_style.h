#pragma once

// The family kit's fixed colour tokens and the accent of each app of the family.

#include "look/rgba.h"

#include <QString>

namespace sorv {

inline constexpr Rgba qxInk = Rgba::white(0.92);
inline constexpr Rgba qxMuted = Rgba::white(0.58);
inline constexpr Rgba qxBright = Rgba::white(0.95);
inline constexpr Rgba qxFill = Rgba::white(1.0, 0.07);
inline constexpr Rgba qxSorvAccent = Rgba::rgb(0.36, 0.62, 0.92);
inline constexpr Rgba qxHobbAccent = Rgba::rgb(0.84, 0.65, 0.18);
inline constexpr Rgba qxStrofeAccent = Rgba::rgb(0.96, 0.84, 0.42);
inline constexpr Rgba qxVindleAccent = Rgba::rgb(0.9, 0.6, 0.2);
inline constexpr Rgba qxTarnivellAccent = Rgba::rgb(0.227, 0.573, 1.0);

// The accent of a family app by its tag (whole, case-sensitive); qxMuted for any other.
Rgba qxAppAccent(const QString& key);

} // namespace sorv
