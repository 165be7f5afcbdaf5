/*
 * Hands palette colours to QML, fetching them on every read and keeping no copy, so bindings
 * follow a change only once changed is emitted.
 */
#include "look/sorv_look_colors.h"

#include "look/palette.h"
#include "look/sorv_font.h"

namespace sorv {

QColor SorvLookColors::bg() const
{
    return toQColor(Palette::current().bg);
}
QColor SorvLookColors::surface() const
{
    return toQColor(Palette::current().surface);
}
QColor SorvLookColors::border() const
{
    return toQColor(Palette::current().border);
}
QColor SorvLookColors::text() const
{
    return toQColor(Palette::current().text);
}
QColor SorvLookColors::muted() const
{
    return toQColor(Palette::current().muted);
}
QColor SorvLookColors::accent() const
{
    return toQColor(Palette::currentAccent());
}
QColor SorvLookColors::foam() const
{
    return toQColor(Palette::currentFoam());
}
QString SorvLookColors::fontFamily() const
{
    // Takes the first family that sorvFont lists, which is the bundled bold instance only if the
    // fonts were registered before this read.
    return sorvFont(18, QFont::Bold).family();
}

} // namespace sorv
