import QtQuick
import Sorv.Kit
import Sorv.Recording

// The full bottom bar's moon row on its glass capsule: as wide as its place less 8 on each side,
// 12 clear above and below, the row 12 in from the capsule's ends, over a soft shadow (black at
// 0.65, 10 blur, 4 down).
Item {
    id: root

    // What the row on the capsule (a MoonMenuRow) reads; without moons there is no capsule.
    property MoonMenus moons: null
    property TransportControls transport: null
    property MoonMenuState menuState: null
    property var sheetHost: null

    implicitHeight: moons ? glass.height + 24 : 0

    SorvGlass {
        id: glass
        objectName: "moonGlass"
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; leftMargin: 8; rightMargin: 8 }
        height: Math.max(loader.implicitHeight, 44)
        radius: height / 2
        SorvShadow { radius: glass.radius }
        MoonRowLoader {
            id: loader
            anchors { fill: parent; leftMargin: 12; rightMargin: 12 }
            // Made only while it shows, as the minimal layout has no moons.
            active: root.visible && root.moons !== null
            moons: root.moons
            transport: root.transport
            menuState: root.menuState
            sheetHost: root.sheetHost
        }
    }
}
