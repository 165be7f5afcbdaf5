/*
 * Holds the showcase's wording and slider settings as tables in code, plus the small functions
 * that format them. The vibe labels come from a switch, and the segment text is built from them.
 * The slider and glossary tables are built on first use and handed out by reference, so callers
 * share one copy that stays valid until the program exits. A slider's format string is meant to be
 * passed to tweakValueText together with its value.
 */
#include "screens/showcase/showcase_texts.h"

#include <algorithm>

namespace sorv {

VibeLabel vibeLabel(SorvVibe vibe)
{
    // There is no default case, so a compiler that warns about unhandled enumerators points here
    // when a vibe is added. The titles need not match the enumerators: waterfall shows HOBB and
    // sorv shows PELLIMAR.
    switch (vibe) {
    case SorvVibe::calm:
        return {QStringLiteral("静"), QStringLiteral("CALM")};
    case SorvVibe::waterfall:
        return {QStringLiteral("跡"), QStringLiteral("HOBB")};
    case SorvVibe::sorv:
        return {QStringLiteral("環"), QStringLiteral("PELLIMAR")};
    case SorvVibe::meadow:
        return {QStringLiteral("草"), QStringLiteral("MEADOW")};
    case SorvVibe::drive:
        return {QStringLiteral("車"), QStringLiteral("DRIVE")};
    case SorvVibe::strata:
        return {QStringLiteral("層"), QStringLiteral("STRATA")};
    case SorvVibe::wall:
        return {QStringLiteral("壁"), QStringLiteral("WALL")};
    }
    // A value outside the enum gets an empty glyph and title.
    return {};
}

QString vibeSegmentText(SorvVibe vibe)
{
    const VibeLabel label = vibeLabel(vibe);
    // The two-argument arg fills both places in one pass, so a percent sign in the glyph would not
    // be taken for a placeholder.
    return QStringLiteral("%1  %2").arg(label.glyph, label.title);
}

std::vector<SorvVibe> visibleVibes(bool experimental, SorvVibe current)
{
    std::vector<SorvVibe> vibes = visibleCases(experimental);
    // The search keeps a vibe that is already visible from being listed twice. A hidden one goes
    // to the end, so the positions of the others do not change.
    if (std::find(vibes.begin(), vibes.end(), current) == vibes.end())
        vibes.push_back(current);
    return vibes;
}

const std::vector<TweakSlider>& tweakSliders()
{
    // Each row gives section, label, key, min, max, format and reset value, and the reset value
    // has to lie within min and max. Rows of one section stand next to each other. The sweep's 6
    // equals DemoController::kDefaultSweepSec and has to change along with it. The decay row has
    // four decimals because its whole range is only 0.85 to 0.999.
    static const std::vector<TweakSlider> sliders = {
        {"Sweep", "Sweep duration (s)", "", 1, 20, "%.2f s", 6},
        {"Spring physics", "Free spring K", "springK", 1, 300, "%.1f", 64},
        {"Spring physics", "Attached spring K", "attachedSpringK", 1, 600, "%.1f", 200},
        {"Spring physics", "Damping", "springDamping", 0.1, 20, "%.2f", 4},
        {"Attachment", "Attach radius (cols)", "attachRadius", 0.5, 10, "%.2f", 1},
        {"Attachment", "Max stretch (cols)", "maxStretchCols", 1, 60, "%.1f", 10},
        {"Lightness", "Decay per frame", "energyDecayPerFrame", 0.85, 0.999, "%.4f", 0.961},
        {"Lightness", "From velocity", "energyFromVelocity", 0, 1, "%.3f", 0.15},
    };
    return sliders;
}

QString tweakValueText(const char* format, double value)
{
    // The format must hold exactly one floating-point conversion, because the argument is passed
    // as a double and is not checked against it. "%.2f s" with 6 gives "6.00 s", and "%.4f" with
    // 0.961 gives "0.9610".
    return QString::asprintf(format, value);
}

const std::vector<GlossaryGroup>& designGlossary()
{
    // Neighbouring string literals are joined with nothing between them, so a description split
    // over lines needs the blank at the end of each piece but the last.
    static const std::vector<GlossaryGroup> groups = {
        {"Waveform",
         {{"CANVAS",
           "The painting area in the recording detail view. Vertical space holds the row-packed layers; "
           "horizontal is time."},
          {"BRUSH",
           "One stroke in the waveform — a Bézier leaf shape anchored on its layer's midline. One brush per "
           "amplitude bucket."},
          {"LAYER",
           "An immutable snapshot of a single take's brushes. Stacked vertically when row-packed; positioned "
           "freely when the user paints with an explicit Y."},
          {"PULSE",
           "The wake field's brightness response — strokes brighten when the cursor sweeps over them, decay "
           "over ~1 s. Driven by cursor velocity, tuned via Settings → Tweaks."}}},
        {"Cursor",
         {{"STEM", "The thin vertical bar of the cursor, full canvas height, tinted in the next-take's colour."},
          {"NOTCH",
           "The audio-reactive square on the cursor's stem, positioned at the active Y. Width fixed; height "
           "pulses with input level via sqrt(level)."}}},
        {"Loop transport",
         {{"MARKER", "A loop start / end boundary — full-height bar in the recording colour."},
          {"HANDLE", "The circular grab at the top of a marker. Drag to reposition."},
          {"REGION", "The subtly tinted band between two markers — the active loop range."}}},
        {"Status row",
         {{"KNOB", "The spatial joystick (X = pan, Y = distance). Persists position; a click resets it to centre."},
          {"PICKER",
           "The hold-to-reveal grid that pops up around the trigger — used for SPACE, IN, and PAINT colours."},
          {"ICON CLUSTER", "The horizontal group of SPACE, IN, KNOB, PAINT, MONITOR around the central knob."}}},
        {"Library",
         {{"LIST ITEM",
           "One recording row — play glyph + waveform preview + title / duration. Same component used in "
           "DemoView's Preview tab."},
          {"PREVIEW",
           "The miniature waveform on a list item — sub-sampled brushes, no Bezier, optionally wake-driven "
           "when the row is the active preview."}}},
        {"Toolbar kanji",
         {{"調  (chō)", "Tune / adjust → opens Settings (this sheet)."},
          {"録  (roku)", "Record → creates a new recording and navigates to it."},
          {"戻  (modoru)", "Return → backs out (library ← detail, library ← settings)."}}},
        {"Acoustic spaces",
         {{"DRY", "No reverb. The recording stays untouched."},
          {"TIGHT", "Small room — short, intimate reflections."},
          {"DEEP", "Cathedral — long tail, immersive. Wet mix scales with KNOB radial distance."}}},
    };
    return groups;
}

QString joystickReadout(float x, float y)
{
    // The plus flag prints a sign for positive values and zero too, so the text keeps its length
    // as the stick crosses the centre: 0.5 and -0.25 give "x +0.50   y -0.25".
    return QString::asprintf("x %+.2f   y %+.2f   — drag, click to reset", double(x), double(y));
}

} // namespace sorv
