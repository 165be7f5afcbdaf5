import QtQuick
import Sorv.Look
import Sorv.Kit

// The session settings over the canvas in a regular width: a dimming backdrop and the sheet in a
// centred panel of min(w − 40, 440) × min(h − 80, 780). A tap on the backdrop closes with a soft
// haptic; the sheet's close button closes without one of its own. Fill the canvas host with it.
Item {
    id: root

    property bool shown: false
    readonly property alias sheet: sheet
    property alias engine: sheet.engine
    property alias session: sheet.session
    property alias fxActive: sheet.fxActive
    property alias minimalUI: sheet.minimalUI
    property alias paintMode: sheet.paintMode
    signal closeRequested()

    visible: shown || fade.running
    opacity: shown ? 1 : 0
    Behavior on opacity { NumberAnimation { id: fade; duration: 260; easing.type: Easing.OutCubic } }

    Rectangle {
        objectName: "backdrop"
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.45)
        MouseArea {
            anchors.fill: parent
            onClicked: { KitServices.haptics.softImpact(); root.closeRequested() }
        }
    }

    Item {
        id: panel
        objectName: "settingsPanel"
        readonly property size size: sheet.controller.panelSize(root.width, root.height)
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
        SessionSettingsSheet {
            id: sheet
            anchors.fill: parent
            sheetClose: function() { root.closeRequested() }
        }
    }
}
