#include "look/look_qml_types.h"

#include "look/qx_tool_button_style.h"
#include "look/qx_work_bar.h"
#include "look/sorv_theme.h"

#include <QQmlEngine>

namespace sorv {

void registerLookQmlTypes(SorvTheme& theme)
{
    // Not qmlRegisterSingletonInstance: Qt binds such an instance to the first engine that reads
    // it, and views, previews and tests make several engines over one theme.
    qmlRegisterSingletonType<SorvTheme>("Sorv.Look", 1, 0, "SorvTheme", [&theme](QQmlEngine*, QJSEngine*) {
        QQmlEngine::setObjectOwnership(&theme, QQmlEngine::CppOwnership);
        return &theme;
    });
    qmlRegisterType<QXWorkBarModel>("Sorv.Look", 1, 0, "QXWorkBarModel");
    qmlRegisterType<QXToolButtonColors>("Sorv.Look", 1, 0, "QXToolButtonColors");
}

} // namespace sorv
