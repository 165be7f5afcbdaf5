/*
 * Makes four C++ types creatable in QML through the Sorv.Scenes 1.0 import. The registration has
 * to run before any QML that imports the module is loaded.
 */
#include "canvas/scene_qml_types.h"

#include "canvas/waterfall_timeline_item.h"
#include "look/qx_tool_button_style.h"
#include "look/qx_work_bar.h"
#include "look/sorv_look_colors.h"

#include <QtQml/qqml.h>

namespace sorv {

void registerSceneQmlTypes()
{
    qmlRegisterType<WaterfallTimelineItem>("Sorv.Scenes", 1, 0, "WaterfallTimelineItem");
    qmlRegisterType<QXWorkBarModel>("Sorv.Scenes", 1, 0, "QXWorkBarModel");
    qmlRegisterType<QXToolButtonColors>("Sorv.Scenes", 1, 0, "QXToolButtonColors");
    qmlRegisterType<SorvLookColors>("Sorv.Scenes", 1, 0, "SorvLookColors");
}

} // namespace sorv
