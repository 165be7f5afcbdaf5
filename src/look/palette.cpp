/*
 * Holds the colour tables of the app's looks and two separate colour lists. Palette::of() maps a
 * vibe to one of seven constant palettes, each built on first use and returned by reference, so
 * callers can keep the reference for as long as the program's statics live. Every palette is
 * filled by position: nine single colours, then eight waveform colours.
 */
#include "look/palette.h"

namespace sorv {

namespace {

// These short forms keep the tables readable. They are constexpr because kWarmWaveforms is built
// from rgb() at compile time.
constexpr Rgba rgb(double r, double g, double b)
{
    return Rgba::rgb(r, g, b);
}
constexpr Rgba white(double level)
{
    return Rgba::white(level);
}
constexpr Rgba black(double opacity)
{
    return Rgba::black(opacity);
}

// Waterfall and wall share their waveform colours.
constexpr std::array<Rgba, 8> kWarmWaveforms = {
    rgb(0.98, 0.35, 0.3), rgb(0.98, 0.62, 0.22), rgb(0.98, 0.85, 0.3),  rgb(0.62, 0.92, 0.4),
    rgb(0.3, 0.88, 0.72), rgb(0.32, 0.68, 0.98), rgb(0.55, 0.48, 0.98), rgb(0.82, 0.45, 0.95),
};

} // namespace

// Function-local statics: built once on first use, thread-safe.
const Palette& Palette::calm()
{
    // The values carry no field names, so their order must follow the members of Palette; swapping
    // two lines compiles and silently swaps two colours. The fourth colour is repeated as the
    // first waveform colour, and the two have to be edited together to stay equal.
    static const Palette p{
        rgb(0.06, 0.07, 0.11),
        rgb(0.1, 0.12, 0.17),
        black(0.45),
        rgb(0.56, 0.7, 0.95),
        rgb(0.7, 0.82, 0.98),
        rgb(0.94, 0.95, 0.99),
        rgb(0.46, 0.5, 0.62),
        rgb(0.9, 0.92, 0.97),
        rgb(0.92, 0.42, 0.46),
        {rgb(0.56, 0.7, 0.95), rgb(0.55, 0.84, 0.86), rgb(0.78, 0.72, 0.95), rgb(0.95, 0.78, 0.72),
         rgb(0.7, 0.86, 0.74), rgb(0.95, 0.82, 0.6), rgb(0.86, 0.7, 0.82), rgb(0.66, 0.78, 0.92)},
    };
    return p;
}

const Palette& Palette::waterfall()
{
    // The ninth entry is followed by the shared waveform array, which is copied into this palette.
    // An edit to kWarmWaveforms therefore changes wall() as well.
    static const Palette p{
        rgb(0.025, 0.04, 0.065), rgb(0.06, 0.09, 0.13), black(0.55),          rgb(0.45, 0.85, 0.95),
        rgb(0.68, 0.92, 0.97),   rgb(0.93, 0.96, 0.98), rgb(0.42, 0.5, 0.58), rgb(0.9, 0.94, 0.97),
        rgb(0.95, 0.3, 0.32),    kWarmWaveforms,
    };
    return p;
}

const Palette& Palette::sorv()
{
    // The fourth and fifth colours return as the first two waveform colours. All eight waveform
    // colours and the ninth single colour also appear in paintColors() as separate literals, so a
    // change here does not reach that list.
    static const Palette p{
        rgb(0.07, 0.07, 0.07),
        rgb(0.11, 0.11, 0.11),
        black(0.55),
        rgb(0.18, 0.78, 0.72),
        rgb(0.42, 0.9, 0.88),
        white(0.92),
        white(0.42),
        white(0.88),
        rgb(0.92, 0.26, 0.3),
        {rgb(0.18, 0.78, 0.72), rgb(0.42, 0.9, 0.88), rgb(0.7, 0.85, 0.4), rgb(0.3, 0.65, 0.88), rgb(0.78, 0.55, 0.92),
         rgb(0.9, 0.72, 0.28), rgb(0.3, 0.8, 0.55), rgb(0.88, 0.45, 0.65)},
    };
    return p;
}

const Palette& Palette::meadow()
{
    // The first waveform colour is close to the fourth single colour but not equal to it: 0.5,
    // 0.8, 0.34 against 0.5, 0.82, 0.36.
    static const Palette p{
        rgb(0.05, 0.07, 0.055),
        rgb(0.09, 0.115, 0.09),
        black(0.5),
        rgb(0.5, 0.82, 0.36),
        rgb(0.68, 0.88, 0.45),
        rgb(0.92, 0.95, 0.86),
        rgb(0.45, 0.52, 0.43),
        rgb(0.88, 0.92, 0.84),
        rgb(0.92, 0.32, 0.28),
        {rgb(0.5, 0.8, 0.34), rgb(0.62, 0.86, 0.4), rgb(0.38, 0.68, 0.4), rgb(0.74, 0.83, 0.42), rgb(0.46, 0.78, 0.56),
         rgb(0.9, 0.8, 0.36), rgb(0.88, 0.58, 0.46), rgb(0.56, 0.74, 0.86)},
    };
    return p;
}

const Palette& Palette::drive()
{
    // As in sorv(), the fourth and fifth colours are repeated at the head of the waveform list.
    static const Palette p{
        rgb(0.04, 0.03, 0.1),
        rgb(0.08, 0.06, 0.16),
        black(0.55),
        rgb(0.95, 0.2, 0.62),
        rgb(0.3, 0.86, 0.95),
        rgb(0.95, 0.92, 0.98),
        rgb(0.45, 0.4, 0.58),
        rgb(0.92, 0.9, 0.96),
        rgb(0.95, 0.22, 0.32),
        {rgb(0.95, 0.2, 0.62), rgb(0.3, 0.86, 0.95), rgb(0.62, 0.35, 0.95), rgb(0.95, 0.55, 0.3), rgb(0.45, 0.95, 0.55),
         rgb(0.95, 0.82, 0.3), rgb(0.3, 0.55, 0.95), rgb(0.95, 0.4, 0.85)},
    };
    return p;
}

const Palette& Palette::strata()
{
    // Here the waveform colours are all their own; none repeats a single colour above.
    static const Palette p{
        rgb(0.08, 0.07, 0.06),
        rgb(0.13, 0.11, 0.1),
        black(0.5),
        rgb(0.9, 0.66, 0.36),
        rgb(0.82, 0.74, 0.58),
        rgb(0.96, 0.93, 0.88),
        rgb(0.52, 0.47, 0.42),
        rgb(0.93, 0.9, 0.85),
        rgb(0.88, 0.4, 0.34),
        {rgb(0.86, 0.72, 0.48), rgb(0.8, 0.55, 0.38), rgb(0.74, 0.42, 0.34), rgb(0.58, 0.56, 0.4),
         rgb(0.46, 0.52, 0.56), rgb(0.68, 0.6, 0.5), rgb(0.82, 0.66, 0.44), rgb(0.54, 0.48, 0.52)},
    };
    return p;
}

const Palette& Palette::wall()
{
    // Shares its waveform colours with waterfall(), while its nine single colours are separate.
    static const Palette p{
        rgb(0.035, 0.035, 0.05), rgb(0.08, 0.08, 0.11), black(0.55), rgb(0.98, 0.55, 0.2),
        rgb(0.98, 0.75, 0.35),   white(0.95),           white(0.44), white(0.9),
        rgb(0.95, 0.26, 0.3),    kWarmWaveforms,
    };
    return p;
}

const Palette& Palette::of(SorvVibe vibe)
{
    // Without a default label, compilers can warn when a new vibe has no case here.
    switch (vibe) {
    case SorvVibe::calm:
        return calm();
    case SorvVibe::waterfall:
        return waterfall();
    case SorvVibe::sorv:
        return sorv();
    case SorvVibe::meadow:
        return meadow();
    case SorvVibe::drive:
        return drive();
    case SorvVibe::strata:
        return strata();
    case SorvVibe::wall:
        return wall();
    }
    // Reached only by a value outside the listed vibes, such as one cast from a stored number;
    // sorv() is the fallback, so the function always has a palette to return.
    return sorv();
}

// The first three colours are also in paintColors(), again as separate literals. The last, 0.3,
// 0.65, 0.85, is near that list's third colour but differs in blue.
const std::array<Rgba, 5>& overdubPalette()
{
    static const std::array<Rgba, 5> colors = {
        rgb(0.55, 0.18, 0.75), rgb(0.8, 0.25, 0.45), rgb(0.85, 0.5, 0.18), rgb(0.5, 0.75, 0.3), rgb(0.3, 0.65, 0.85),
    };
    return colors;
}

// Combines nine colours of sorv() with the first three of overdubPalette(), twelve in all. The
// size is part of the return type, so adding a colour means changing the declaration and this
// definition together.
const std::array<Rgba, 12>& paintColors()
{
    static const std::array<Rgba, 12> colors = {
        rgb(0.18, 0.78, 0.72), rgb(0.42, 0.9, 0.88), rgb(0.3, 0.65, 0.88),  rgb(0.3, 0.8, 0.55),
        rgb(0.7, 0.85, 0.4),   rgb(0.9, 0.72, 0.28), rgb(0.85, 0.5, 0.18),  rgb(0.92, 0.26, 0.3),
        rgb(0.88, 0.45, 0.65), rgb(0.8, 0.25, 0.45), rgb(0.78, 0.55, 0.92), rgb(0.55, 0.18, 0.75),
    };
    return colors;
}

} // namespace sorv
