#pragma once

// The colour record of a vibe and the seven fixed palettes. Constant data, read from any thread;
// which vibe is current and the picked take colour live in SorvTweaks and SorvTheme, and
// painters get the colours they need in the state they are handed.

#include "look/rgba.h"
#include "look/sorv_vibe.h"

#include <array>

namespace sorv {

struct Palette {
    Rgba bg;
    Rgba surface;
    Rgba border;
    Rgba accent;
    Rgba accentSoft;
    Rgba foam;
    Rgba muted;
    Rgba text;
    Rgba danger;
    std::array<Rgba, 8> waveformPalette;

    static const Palette& calm();
    static const Palette& waterfall();
    static const Palette& sorv();
    static const Palette& meadow();
    static const Palette& drive();
    static const Palette& strata();
    static const Palette& wall();

    static const Palette& of(SorvVibe vibe);

    friend bool operator==(const Palette&, const Palette&) = default;
};

// The colour cycle of layers without a colour of their own: layer i >= 1 takes (i - 1) mod 5.
const std::array<Rgba, 5>& overdubPalette();
// The take-colour swatches of the paint section.
const std::array<Rgba, 12>& paintColors();

} // namespace sorv
