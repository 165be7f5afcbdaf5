import QtQuick
import QtQuick.Controls
import Sorv.Look
import Sorv.Kit
import Sorv.Effects

// The effect picker of one slot: the installed effects; a tap loads one into the slot.
SorvSheetChrome {
    id: view

    property QtObject engine
    property int slot: -1
    // However the picker closes: after a load, with the close button or Escape.
    signal closed()
    readonly property alias model: picker

    title: picker.title
    sheetClose: function() { view.closed() }
    onClosing: KitServices.haptics.softImpact()

    FXPickerModel {
        id: picker
        engine: view.engine
        services: EffectsServices
        slot: view.slot
        onDismissRequested: view.closed()
    }
    Component.onCompleted: picker.appear()
    Component.onDestruction: picker.disappear()

    Rectangle { anchors.fill: parent; color: SorvTheme.bg }

    ListView {
        id: list
        objectName: "effectList"
        anchors.fill: parent
        anchors.margins: 16
        spacing: 4
        clip: true
        model: picker.effects
        header: Rectangle {
            objectName: "pickerError"
            width: list.width
            height: picker.errorMsg.length > 0 ? errorText.implicitHeight + 20 : 0
            visible: picker.errorMsg.length > 0
            color: Qt.rgba(SorvTheme.surface.r, SorvTheme.surface.g, SorvTheme.surface.b, 0.5)
            Text {
                id: errorText
                anchors { left: parent.left; right: parent.right; margins: 12; verticalCenter: parent.verticalCenter }
                wrapMode: Text.WordWrap
                text: picker.errorMsg
                font { family: "monospace"; pixelSize: 10 }
                color: SorvTheme.danger
            }
        }
        delegate: Rectangle {
            id: effectRow
            objectName: "effect:" + modelData.id
            width: list.width
            height: 50
            color: Qt.rgba(SorvTheme.surface.r, SorvTheme.surface.g, SorvTheme.surface.b, 0.5)
            Accessible.role: Accessible.Button
            Accessible.name: modelData.name

            Column {
                anchors { left: parent.left; leftMargin: 12; right: spinner.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
                spacing: 2
                Text {
                    width: parent.width
                    text: modelData.name
                    elide: Text.ElideRight
                    font { family: SorvTheme.fontFamilyFor(Font.DemiBold); pixelSize: 14; weight: Font.DemiBold }
                    color: SorvTheme.text
                }
                Text {
                    width: parent.width
                    text: modelData.manufacturerName
                    elide: Text.ElideRight
                    font { family: "monospace"; pixelSize: 10 }
                    color: SorvTheme.muted
                }
            }
            BusyIndicator {
                id: spinner
                objectName: "loadingSpinner"
                anchors { right: parent.right; rightMargin: 10; verticalCenter: parent.verticalCenter }
                width: 24
                height: 24
                running: picker.loadingID === modelData.id
                visible: running
            }
            MouseArea { anchors.fill: parent; onClicked: picker.loadEffect(modelData.id) }
        }
    }
}
