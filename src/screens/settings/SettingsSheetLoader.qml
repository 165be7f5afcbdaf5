import QtQuick
import Sorv.Settings

// The session settings sheet over `controller` (none without one), made anew each time it loads;
// `dismissRequested` when its close button is pressed. Qt 6.4's Loader refuses a Component bound
// to the file that holds it, so the sheet reads its controller through this loader, its parent,
// typed.
Loader {
    property SessionSettingsController controller
    signal dismissRequested()

    active: controller !== null
    sourceComponent: Component {
        SessionSettingsSheet {
            readonly property SettingsSheetLoader host: parent as SettingsSheetLoader
            controller: host.controller
            onDismissRequested: host.dismissRequested()
        }
    }
}
