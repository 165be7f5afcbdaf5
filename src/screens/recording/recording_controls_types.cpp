/*
 * Makes the menu state and the models behind the recording controls creatable from QML, all under
 * one import name at version 1.0.
 */
#include "screens/recording/recording_controls_types.h"

#include "screens/recording/moon_menus.h"
#include "screens/recording/moon_picker.h"
#include "screens/recording/spatial_overlay.h"
#include "screens/recording/top_bar.h"
#include "screens/recording/transport_controls.h"

#include <QtQml/qqml.h>

namespace sorv {

// Call this before loading QML that imports the uri, or these types will not be found.
void registerRecordingControlTypes(const char* uri)
{
    qmlRegisterType<MoonMenuState>(uri, 1, 0, "MoonMenuState");
    qmlRegisterType<MoonPickerModel>(uri, 1, 0, "MoonPickerModel");
    qmlRegisterType<MoonMenus>(uri, 1, 0, "MoonMenus");
    qmlRegisterType<TransportControls>(uri, 1, 0, "TransportControls");
    qmlRegisterType<SpatialOverlayModel>(uri, 1, 0, "SpatialOverlayModel");
    qmlRegisterType<TopBarModel>(uri, 1, 0, "TopBarModel");
}

} // namespace sorv
