import QtQuick
import Sorv.Effects

// The effect chain sheet: its own page (FXChainPage: the XY pad and the four slots), or the picker
// or plug-in view of one slot in its place.
Item {
    id: root

    property SorvAudioEngine engine
    // The presenter's close action (see SorvSheetChrome).
    property var sheetClose: null
    signal dismissRequested()
    readonly property alias model: sheet

    implicitWidth: 420
    implicitHeight: 720

    FXChainSheetModel {
        id: sheet
        engine: root.engine
        services: EffectsServices
    }

    EffectsPageLoader {
        id: page
        objectName: "effectsPage"
        anchors.fill: parent
        focus: true
        engine: root.engine
        chain: sheet
        sheetClose: root.sheetClose
        onDismissRequested: root.dismissRequested()
        sourceComponent: sheet.pickerSlot >= 0 ? pickerPage : sheet.pluginUISlot >= 0 ? pluginPage : chainPage
    }

    Component {
        id: pickerPage
        FXPickerView {
            readonly property EffectsPageLoader host: parent as EffectsPageLoader
            engine: host.engine
            slot: host.chain.pickerSlot
            onClosed: host.chain.pickerDismissed()
        }
    }

    Component {
        id: pluginPage
        FXPluginView {
            readonly property EffectsPageLoader host: parent as EffectsPageLoader
            engine: host.engine
            slot: host.chain.pluginUISlot
            onClosed: host.chain.pluginViewDismissed()
        }
    }

    Component {
        id: chainPage
        FXChainPage {
            readonly property EffectsPageLoader host: parent as EffectsPageLoader
            chain: host.chain
            sheetClose: host.sheetClose
            onDismissRequested: host.dismissRequested()
        }
    }
}
