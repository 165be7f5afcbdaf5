#pragma once

// The look's types as the module "Sorv.Look" shows them to QML. They live in sorv_look, which
// links no QML, so each is declared here (QML_FOREIGN): the app's one theme and tweaks as the
// singletons SorvTheme and SorvTweaks, handed in by provideLookToQml, and the kit pieces' models
// QXWorkBarModel and QXToolButtonColors, which QML creates.

#include "look/qx_tool_button_colors.h"
#include "look/qx_work_bar_model.h"
#include "look/sorv_theme.h"
#include "look/sorv_tweaks.h"
#include "platform/qml/qml_singleton.h"

#include <QtQml/qqml.h>

namespace sorv {

struct SorvThemeQml {
    Q_GADGET
    QML_FOREIGN(sorv::SorvTheme)
    QML_NAMED_ELEMENT(SorvTheme)
    QML_SINGLETON
public:
    static SorvTheme* create(QQmlEngine* qml, QJSEngine* js) { return QmlSingleton<SorvTheme>::create(qml, js); }
};

struct SorvTweaksQml {
    Q_GADGET
    QML_FOREIGN(sorv::SorvTweaks)
    QML_NAMED_ELEMENT(SorvTweaks)
    QML_SINGLETON
public:
    static SorvTweaks* create(QQmlEngine* qml, QJSEngine* js) { return QmlSingleton<SorvTweaks>::create(qml, js); }
};

struct QXWorkBarModelQml {
    Q_GADGET
    QML_FOREIGN(sorv::QXWorkBarModel)
    QML_NAMED_ELEMENT(QXWorkBarModel)
};

struct QXToolButtonColorsQml {
    Q_GADGET
    QML_FOREIGN(sorv::QXToolButtonColors)
    QML_NAMED_ELEMENT(QXToolButtonColors)
};

// Hands the app's theme and tweaks to QML. Main thread, once, before any engine loads a file that
// imports "Sorv.Look"; both must outlive every engine.
void provideLookToQml(SorvTheme& theme, SorvTweaks& tweaks);

} // namespace sorv
