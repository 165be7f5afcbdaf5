/*
 * Chooses label and background by testing the flags in a fixed order, and recomputes them from the
 * bound properties on each read.
 */
#include "look/qx_tool_button_colors.h"

#include "look/qx_style.h"

namespace sorv {

ToolButtonColors toolButtonColors(bool negative, bool pressed, bool active, const Rgba& tint,
                                  const Rgba& paletteBackground)
{
    // Tested first, so a press shows the solid tint even on an inactive or negative button.
    if (pressed)
        return {paletteBackground, tint};
    if (!active)
        return {qxMuted, qxFill};
    if (negative)
        return {tint, qxFill};
    // Scales the tint's own opacity: 0.5 becomes 0.425.
    return {paletteBackground, tint.withOpacity(tint.opacity * 0.85)};
}

ToolButtonColors QXToolButtonColors::colors() const
{
    const Rgba tint = fromQColor(tint_.isValid() ? tint_ : currentAccent_);
    return toolButtonColors(negative_, pressed_, active_, tint, fromQColor(paletteBackground_));
}

QColor QXToolButtonColors::labelColor() const
{
    return toQColor(colors().label);
}

QColor QXToolButtonColors::backgroundColor() const
{
    return toQColor(colors().background);
}

} // namespace sorv
