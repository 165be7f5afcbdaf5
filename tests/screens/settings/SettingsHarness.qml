import QtQuick
import Sorv.Look
import Sorv.Settings

// The settings sheet alone, as the recording screen would show it; `open()` builds it over the
// engine and the screen's look set beforehand. A panel host lays the floating panel.
Rectangle {
    id: harness

    property var engine: null
    property var look: null
    property bool panel: false
    property bool fxActive: true
    readonly property var sheet: loader.item ? (panel ? loader.item.content : loader.item) : null
    property var asked: []

    function open() { loader.active = true }

    width: 440
    height: 2600
    color: SorvTheme.bg

    Component {
        id: sheetComponent
        SessionSettingsSheet {
            engine: harness.engine
            fxActive: harness.fxActive
            look: harness.look
            onOpenFX: harness.asked = harness.asked.concat(["fx"])
            onClear: harness.asked = harness.asked.concat(["clear"])
            onDismissRequested: harness.asked = harness.asked.concat(["dismiss"])
        }
    }
    Component {
        id: panelComponent
        SessionSettingsPanel {
            shown: true
            sheet: sheetComponent
            onCloseRequested: harness.asked = harness.asked.concat(["close"])
        }
    }

    // A stand-in for the canvas under the panel.
    Grid {
        visible: harness.panel
        anchors.fill: parent
        columns: 12
        Repeater {
            model: 12 * 10
            delegate: Rectangle {
                required property int index
                width: harness.width / 12
                height: harness.height / 10
                color: Qt.rgba(SorvTheme.accent.r, SorvTheme.accent.g, SorvTheme.accent.b, 0.08 + 0.3 * Math.abs(Math.sin(index * 0.7)))
            }
        }
    }

    Loader {
        id: loader
        anchors.fill: parent
        active: false
        sourceComponent: harness.panel ? panelComponent : sheetComponent
    }
}
