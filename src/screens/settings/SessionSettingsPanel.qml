pragma ComponentBehavior: Bound
import QtQuick
import Sorv.Look
import Sorv.Kit
import Sorv.Settings

// The session settings over the canvas in a regular width: a dimming backdrop and the settings
// sheet of `controller` in a centred panel of min(w − 40, 440) × min(h − 80, 780). A tap on the
// backdrop closes with a soft haptic, and so does the sheet's close button (the sheet gives the
// haptic). The sheet is built anew each time the panel shows, so its own state (open help texts)
// starts afresh; it stays until the panel has faded out. Fill the canvas host with it.
Item {
    id: root

    property bool shown: false
    property SessionSettingsController controller: null
    readonly property alias content: loader.item
    signal closeRequested()

    // Whether the sheet is built: from showing until the panel has faded out.
    property bool sheetKept: false
    onShownChanged: sheetKept = true
    onOpacityChanged: if (opacity === 0 && !shown) sheetKept = false

    visible: shown || fade.running
    // A panel fading out takes no input: neither taps nor its sheet's Escape.
    enabled: shown
    opacity: shown ? 1 : 0
    Behavior on opacity { NumberAnimation { id: fade; duration: 260; easing.type: Easing.OutCubic } }

    Rectangle {
        objectName: "backdrop"
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.45)
        // It takes the wheel too: nothing behind the panel scrolls or zooms while it shows.
        MouseArea {
            anchors.fill: parent
            onClicked: { KitServices.haptics.softImpact(); root.closeRequested() }
            onWheel: wheel => wheel.accepted = true
        }
    }

    Item {
        id: panel
        objectName: "settingsPanel"
        readonly property size size: SettingsEnvironment.panelSize(root.width, root.height)
        anchors.centerIn: parent
        width: size.width
        height: size.height
        scale: root.shown ? 1 : 0.97
        Behavior on scale { NumberAnimation { duration: 260; easing.type: Easing.OutCubic } }

        // A soft shadow below the panel, darkest near its edge.
        Repeater {
            model: 6
            delegate: Rectangle {
                required property int index
                readonly property real spread: 28 * (index + 1) / 6
                x: -spread / 2
                y: 12 - spread / 2
                width: panel.width + spread
                height: panel.height + spread
                radius: spread / 2
                color: Qt.rgba(0, 0, 0, 0.55 / 6)
            }
        }
        Rectangle {
            anchors.fill: parent
            color: SorvTheme.bg
        }
        // Taps inside the panel never reach the backdrop.
        MouseArea { anchors.fill: parent }
        SettingsSheetLoader {
            id: loader
            anchors.fill: parent
            active: root.shown || root.sheetKept
            controller: root.controller
            onDismissRequested: root.closeRequested()
        }
    }
}
