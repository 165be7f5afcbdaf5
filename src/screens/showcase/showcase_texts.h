#pragma once

// The fixed texts of the design showcase: the vibes' glyphs and titles, the Tweaks tab's
// sliders, the Design tab's glossary and the catalogue's joystick read-out. Any thread.

#include "look/sorv_vibe.h"

#include <QString>

#include <vector>

namespace sorv {

struct VibeLabel {
    QString glyph;
    QString title;
};
VibeLabel vibeLabel(SorvVibe vibe);
// The picker's segment text: glyph, two blanks, title ("静  CALM").
QString vibeSegmentText(SorvVibe vibe);

// The picker's vibes: the visible ones for the mode, with the current vibe appended when the
// mode hides it, so the selection always has a segment.
std::vector<SorvVibe> visibleVibes(bool experimental, SorvVibe current);

// One slider of the Tweaks tab. `key` names the SorvTweaks property it edits; empty for the
// sweep, which belongs to the demo screen.
struct TweakSlider {
    QString section;
    QString label;
    QString key;
    double min;
    double max;
    const char* format;
    double resetValue;
};
const std::vector<TweakSlider>& tweakSliders();
// printf of one value with a slider's format; a float is widened to a double first.
QString tweakValueText(const char* format, double value);

struct GlossaryEntry {
    QString term;
    QString description;
};
struct GlossaryGroup {
    QString title;
    std::vector<GlossaryEntry> entries;
};
const std::vector<GlossaryGroup>& designGlossary();

// "x %+.2f   y %+.2f   — drag, click to reset".
QString joystickReadout(float x, float y);

} // namespace sorv
