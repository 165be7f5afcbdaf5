import QtQuick
import Sorv.Kit
import Sorv.Look
import Sorv.Settings

// The settings sheet alone, as the recording screen would show it; `open()` builds it over the
// engine and the screen's look set beforehand, with the controller the screen would own. A panel
// host lays the floating panel.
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

    // What the recording screen's controller owns and hands each sheet it shows.
    SessionSettingsController {
        id: settings
        engine: harness.engine
        look: harness.look
        fxActive: harness.fxActive
        tweaks: SettingsEnvironment.tweaks
        training: SettingsEnvironment.training
        haptics: KitServices.haptics
    }

    // The ways out the screen follows on the controller.
    Connections {
        target: settings
        function onOpenFXRequested() { harness.asked = harness.asked.concat(["fx"]) }
        function onClearRequested() { harness.asked = harness.asked.concat(["clear"]) }
    }

    Component {
        id: sheetComponent
        SessionSettingsSheet {
            controller: settings
            onDismissRequested: harness.asked = harness.asked.concat(["dismiss"])
        }
    }
    Component {
        id: panelComponent
        SessionSettingsPanel {
            shown: true
            controller: settings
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
