#pragma once

// The look's QML types registered once per test process around one tweaks and theme pair (the
// singletons SorvTweaks and SorvTheme), and the bundled fonts, the way the app's composition root
// does it (so views drawn in tests show the app's own faces). Both live until the process ends,
// past every engine.

#include "look/look_qml_types.h"
#include "look/sorv_font.h"
#include "look/sorv_theme.h"
#include "look/sorv_tweaks.h"

#include <QQmlEngine>

namespace sorv {

struct QmlLook {
    SorvTweaks& tweaks;
    SorvTheme& theme;
};

inline QmlLook registerTestQmlLook()
{
    static auto* tweaks = new SorvTweaks;
    static auto* theme = new SorvTheme(*tweaks);
    static const bool registered = (provideLookToQml(*theme, *tweaks), registerBundledFonts(), true);
    (void)registered;
    return {*tweaks, *theme};
}

} // namespace sorv
