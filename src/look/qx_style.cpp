/*
 * Compares the tag with one literal after another, so a new app needs both a token in the header
 * and a branch here.
 */
#include "look/qx_style.h"

namespace sorv {

Rgba qxAppAccent(const QString& key)
{
    if (key == QLatin1String("vindle"))
        return qxVindleAccent;
    if (key == QLatin1String("sorv"))
        return qxSorvAccent;
    if (key == QLatin1String("strofe"))
        return qxStrofeAccent;
    if (key == QLatin1String("hobb"))
        return qxHobbAccent;
    if (key == QLatin1String("tarnivell"))
        return qxTarnivellAccent;
    return qxMuted;
}

} // namespace sorv
