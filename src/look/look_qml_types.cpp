#include "look/look_qml_types.h"

#include "look/qx_tool_button_style.h"
#include "look/qx_work_bar.h"
#include "look/sorv_theme.h"
#include "look/sorv_tweaks.h"
#include "platform/qml_singleton.h"

#include <QQmlEngine>

namespace sorv {

void registerLookQmlTypes(SorvTheme& theme, SorvTweaks& tweaks)
{
    registerQmlSingleton("Sorv.Look", "SorvTheme", theme);
    registerQmlSingleton("Sorv.Look", "SorvTweaks", tweaks);
    qmlRegisterType<QXWorkBarModel>("Sorv.Look", 1, 0, "QXWorkBarModel");
    qmlRegisterType<QXToolButtonColors>("Sorv.Look", 1, 0, "QXToolButtonColors");
}

} // namespace sorv
