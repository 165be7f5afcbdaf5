/*
 * Registers the caller's theme and tweaks with their QML singleton holders.
 */
#include "look/look_qml_types.h"

namespace sorv {

void provideLookToQml(SorvTheme& theme, SorvTweaks& tweaks)
{
    QmlSingleton<SorvTheme>::provide(theme);
    QmlSingleton<SorvTweaks>::provide(tweaks);
}

} // namespace sorv
