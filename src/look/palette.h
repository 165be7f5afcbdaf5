#pragma once

// The colour record of a vibe, the seven fixed palettes and the current-palette lookups.
// vibeIndex and pickedColorOverride are process-wide and main-thread only; every lookup reads
// them anew, so a change shows on the next redraw.

#include "look/rgba.h"
#include "look/sorv_vibe.h"

#include <array>
#include <cstdint>
#include <optional>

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
    // The palette of the vibe at vibeIndex. Never applies pickedColorOverride.
    static const Palette& current();
    // pickedColorOverride when it holds a colour, else the current palette's token.
    static Rgba currentAccent();
    static Rgba currentAccentSoft();
    static Rgba currentFoam();

    friend bool operator==(const Palette&, const Palette&) = default;
};

// Index of the current vibe; starts at sorv (2). Written only by SorvTweaks.
extern std::uint8_t vibeIndex;
// The open sketch's picked take colour; written only through SorvTheme::setPickedColor (by the
// recording screen while it shows), so QML bindings hear of every change.
extern std::optional<Rgba> pickedColorOverride;

// The colour cycle of layers without a colour of their own: layer i >= 1 takes (i - 1) mod 5.
const std::array<Rgba, 5>& overdubPalette();
// The take-colour swatches of the paint section.
const std::array<Rgba, 12>& paintColors();

} // namespace sorv
