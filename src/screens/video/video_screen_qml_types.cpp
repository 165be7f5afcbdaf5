/*
 * Registers three C++ types with QML under one module at version 1.0. QML can create a
 * GearShiftModel itself; the other two can only be used as objects handed over from C++, and
 * creating one in QML fails with the given text. It has to run before QML that imports the module
 * is loaded.
 */
#include "screens/video/video_screen_qml_types.h"

#include "kit/pullout_tab_model.h"
#include "screens/video/gear_shift_model.h"
#include "screens/video/video_pullout_model.h"
#include "screens/video/video_screen_controller.h"

#include <QtQml/qqml.h>

namespace sorv {

void registerVideoScreenQmlTypes()
{
    constexpr const char* uri = "Sorv.Video";
    qmlRegisterType<GearShiftModel>(uri, 1, 0, "GearShiftModel");
    qmlRegisterUncreatableType<VideoScreenController>(uri, 1, 0, "VideoScreenController", "made by the screen");
    qmlRegisterUncreatableType<PulloutTabModel>(uri, 1, 0, "PulloutTabModel", "made by the app");
}

} // namespace sorv
