import QtQuick
import Sorv.Recording

// The moon row as its capsule shows it, and what the row reads. Qt 6.4's Loader refuses a
// Component bound to the file that holds it, so the row reads these through this loader, its
// parent, typed.
Loader {
    property MoonMenus moons: null
    property TransportControls transport: null
    // The screen's open moon menu, shared with the overlay that draws it.
    property MoonMenuState menuState: null
    // Asked for "audioSettings" by the input moon's context menu.
    property var sheetHost: null

    sourceComponent: Component {
        MoonMenuRow {
            readonly property MoonRowLoader host: parent as MoonRowLoader
            moons: host.moons
            transport: host.transport
            menuState: host.menuState
            sheetHost: host.sheetHost
        }
    }
}
