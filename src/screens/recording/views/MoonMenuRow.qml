import QtQuick
import Sorv.Look
import Sorv.Recording

// The full layout's row of controls, 6 apart: the vibe moon, the input moon (its context menu
// opens the audio settings), the spatial pad and the monitor moon. The bottom bar lays it on its
// glass capsule.
Item {
    id: root

    required property var moons
    required property var transport
    // The screen's open moon menu, shared with the overlay that draws it.
    required property var menuState
    // Asked for "audioSettings" by the input moon's context menu.
    property var sheetHost: null
    readonly property alias vibeMoon: vibe
    readonly property alias inputMoon: input
    readonly property alias monitorMoon: monitor

    implicitHeight: 80
    implicitWidth: row.implicitWidth

    function openAudioSettings() {
        if (root.sheetHost)
            root.sheetHost.present("audioSettings")
    }

    Row {
        id: row
        objectName: "moonRow"
        anchors.centerIn: parent
        spacing: 6

        MoonPicker {
            id: vibe
            objectName: "vibeMoon"
            anchors.verticalCenter: parent.verticalCenter
            accessibleName: "Vibe"
            menu: root.menuState
            options: root.moons?.vibeOptions ?? []
            currentIndex: root.moons?.vibeIndex ?? 0
            accent: SorvTheme.currentAccent
            onCommit: index => root.moons?.commitVibe(index)
        }
        MoonPicker {
            id: input
            objectName: "inputMoon"
            anchors.verticalCenter: parent.verticalCenter
            accessibleName: "Input"
            menu: root.menuState
            options: root.moons?.routingOptions ?? []
            currentIndex: root.moons?.routingIndex ?? 0
            header: root.moons?.routingHeader ?? ""
            accent: root.transport?.sketchColor ?? SorvTheme.currentAccent
            onCommit: index => root.moons?.commitRouting(index)
            onContextMenuRequested: at => inputMenu.popup(input, at)
            onOpened: root.moons?.refresh()
        }
        SpatialPad {
            objectName: "spatialPad"
            anchors.verticalCenter: parent.verticalCenter
            transport: root.transport
        }
        MoonPicker {
            id: monitor
            objectName: "monitorMoon"
            anchors.verticalCenter: parent.verticalCenter
            accessibleName: "Monitor"
            menu: root.menuState
            options: root.moons?.monitorOptions ?? []
            currentIndex: root.moons?.monitorIndex ?? 0
            accent: root.moons?.monitoring ? SorvTheme.currentAccent : SorvTheme.muted
            onCommit: index => root.moons?.commitMonitor(index)
        }
    }

    AudioSettingsMenu {
        id: inputMenu
        onTriggered: root.openAudioSettings()
    }
}
