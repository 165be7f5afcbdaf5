pragma ComponentBehavior: Bound
import QtQuick
import Sorv.Look
import Sorv.Kit
import Sorv.Effects

// The "AUDIO" sheet: the input, the buffer size and what the device granted, live monitoring.
SorvSheetChrome {
    id: sheet

    property SorvAudioEngine engine
    readonly property alias model: audio

    title: "AUDIO"
    onClosing: KitServices.haptics.softImpact()
    implicitWidth: 420
    implicitHeight: 720

    AudioSettingsModel {
        id: audio
        engine: sheet.engine
        services: EffectsServices
    }
    Component.onCompleted: audio.appear()

    Rectangle { anchors.fill: parent; color: SorvTheme.bg }

    component Labelled: Item {
        property string label
        property string value
        width: parent ? parent.width : 0
        height: 30
        Text {
            anchors { left: parent.left; verticalCenter: parent.verticalCenter }
            textFormat: Text.PlainText
            text: parent.label
            font { family: SorvTheme.fontFamily; pixelSize: 13 }
            color: SorvTheme.text
        }
        Text {
            objectName: "value:" + parent.label
            anchors { right: parent.right; verticalCenter: parent.verticalCenter }
            textFormat: Text.PlainText
            text: parent.value
            font { family: SorvTheme.fontFamily; pixelSize: 13 }
            color: SorvTheme.muted
        }
    }

    component Footer: Text {
        width: parent ? parent.width : 0
        wrapMode: Text.WordWrap
        font { family: SorvTheme.fontFamily; pixelSize: 11 }
        color: SorvTheme.muted
        bottomPadding: 10
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.height + 24
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            x: 16
            y: 12
            width: parent.width - 32
            spacing: 6

            SorvSectionHeader { text: "INPUT" }
            Repeater {
                model: audio.inputRows
                delegate: Rectangle {
                    id: inputRow
                    required property var modelData
                    objectName: "input:" + modelData.name
                    width: column.width
                    height: 36
                    color: modelData.selected
                        ? Qt.rgba(SorvTheme.currentAccent.r, SorvTheme.currentAccent.g, SorvTheme.currentAccent.b, 0.18)
                        : Qt.rgba(SorvTheme.surface.r, SorvTheme.surface.g, SorvTheme.surface.b, 0.5)
                    border.width: 1
                    border.color: SorvTheme.border
                    Accessible.role: Accessible.RadioButton
                    Accessible.name: modelData.name
                    Accessible.checked: modelData.selected
                    Row {
                        anchors { left: parent.left; leftMargin: 10; verticalCenter: parent.verticalCenter }
                        spacing: 10
                        Rectangle {
                            width: 4
                            height: 22
                            color: inputRow.modelData.selected
                                ? SorvTheme.currentAccent
                                : Qt.rgba(SorvTheme.muted.r, SorvTheme.muted.g, SorvTheme.muted.b, 0.35)
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            width: column.width - 70
                            elide: Text.ElideRight
                            textFormat: Text.PlainText
                            text: inputRow.modelData.name
                            font { family: "monospace"; pixelSize: 13; bold: inputRow.modelData.selected }
                            color: inputRow.modelData.selected ? "white" : SorvTheme.muted
                        }
                    }
                    QXIcon {
                        visible: inputRow.modelData.selected
                        anchors { right: parent.right; rightMargin: 10; verticalCenter: parent.verticalCenter }
                        width: 11
                        height: 11
                        symbol: "checkmark"
                        color: SorvTheme.currentAccent
                    }
                    MouseArea { anchors.fill: parent; onClicked: audio.selectInput(inputRow.modelData.id) }
                }
            }
            Labelled { label: "Active route"; value: audio.activeRouteText }
            Labelled { label: "Channels"; value: audio.channelsText }
            Labelled { label: "Output"; value: audio.outputText }

            Item { width: 1; height: 8 }
            SorvSectionHeader { text: "BUFFER SIZE" }
            Row {
                id: tiles
                width: column.width
                spacing: 6
                topPadding: 6
                bottomPadding: 6
                Repeater {
                    model: audio.bufferTiles
                    delegate: Rectangle {
                        id: tile
                        required property var modelData
                        objectName: "tile:" + modelData.frames
                        width: (tiles.width - 4 * tiles.spacing) / 5
                        height: 34
                        radius: 1
                        color: modelData.selected
                            ? SorvTheme.currentAccent
                            : Qt.rgba(SorvTheme.surface.r, SorvTheme.surface.g, SorvTheme.surface.b, 0.6)
                        border.width: 1
                        border.color: SorvTheme.border
                        Accessible.role: Accessible.RadioButton
                        Accessible.name: String(modelData.frames)
                        Accessible.checked: modelData.selected
                        Text {
                            anchors.centerIn: parent
                            textFormat: Text.PlainText
                            text: tile.modelData.frames
                            font { family: "monospace"; pixelSize: 13; bold: tile.modelData.selected }
                            color: tile.modelData.selected ? "white" : SorvTheme.muted
                        }
                        MouseArea { anchors.fill: parent; onClicked: audio.selectBufferFrames(tile.modelData.frames) }
                    }
                }
            }
            Labelled { label: "Granted"; value: audio.grantedText }
            Labelled { label: "Buffer duration"; value: audio.bufferDurationText }
            Labelled { label: "Round-trip latency"; value: audio.latencyText }
            Labelled { label: "Sample rate"; value: audio.sampleRateText }
            Footer { objectName: "bufferFooter"; text: audio.bufferFooter }

            BlockToggleRow {
                objectName: "monitorToggle"
                width: column.width
                label: "聞 Live monitor"
                checked: audio.monitorOn
                onToggled: on => audio.monitorOn = on
            }
            Footer {
                text: "Hear the live input (through the 効 FX chain + XY mixer). On the built-in speaker this can feed back — headphones or an interface recommended."
            }
        }
    }
}
