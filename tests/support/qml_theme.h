#pragma once

// The look's QML types registered once per test process around one tweaks and theme pair, and
// the bundled fonts, the way the app's composition root does it (so views drawn in tests show
// the app's own faces). Both live until the process ends, past every engine.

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
    static const bool registered = (registerLookQmlTypes(*theme), registerBundledFonts(), true);
    (void)registered;
    return {*tweaks, *theme};
}

// The same tweaks as the QML singleton SorvTweaks, for views that read the tweaks directly.
inline SorvTweaks& registerTestTweaksSingleton()
{
    SorvTweaks& tweaks = registerTestQmlLook().tweaks;
    static const bool registered =
        (qmlRegisterSingletonType<SorvTweaks>("Sorv.Look", 1, 0, "SorvTweaks",
                                              [&tweaks](QQmlEngine*, QJSEngine*) {
                                                  QQmlEngine::setObjectOwnership(&tweaks, QQmlEngine::CppOwnership);
                                                  return &tweaks;
                                              }),
         true);
    (void)registered;
    return tweaks;
}

} // namespace sorv
