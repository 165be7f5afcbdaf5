pragma ComponentBehavior: Bound
import QtQuick
import Sorv.Look
import Sorv.Kit
import Sorv.Settings

// The MIDI card's content: MIDI in, the sources line, the learn slots, the hint and the reset.
Column {
    id: root

    property alias midi: card.midi
    readonly property alias model: card

    spacing: 8

    MIDISettingsModel {
        id: card
        haptics: KitServices.haptics
    }

    SettingsToggle {
        width: root.width
        label: "MIDI IN"
        checked: card.enabled
        onFlipRequested: card.flipEnabled()
    }

    Item {
        objectName: "sourcesLine"
        width: root.width
        height: Math.max(sources.implicitHeight, 12)
        Rectangle {
            id: square
            anchors.verticalCenter: parent.verticalCenter
            width: 8; height: 8
            color: card.activity ? SorvTheme.currentAccent
                                 : Qt.rgba(SorvTheme.muted.r, SorvTheme.muted.g, SorvTheme.muted.b, 0.35)
        }
        Text {
            id: sources
            anchors { left: square.right; leftMargin: 8; right: lastEvent.left; rightMargin: 12; verticalCenter: parent.verticalCenter }
            textFormat: Text.PlainText
            text: card.sourcesText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font { family: "monospace"; pixelSize: 10 }
            color: SorvTheme.muted
        }
        Text {
            id: lastEvent
            anchors { right: parent.right; verticalCenter: parent.verticalCenter }
            textFormat: Text.PlainText
            text: card.lastEvent
            font { family: "monospace"; pixelSize: 10 }
            color: SorvTheme.text
        }
    }

    SettingsTileGrid {
        id: slots
        width: root.width
        fixedColumns: 2
        columnSpacing: 6
        rowSpacing: 6
        Repeater {
            model: card
            delegate: SettingsLearnSlot {
                required property int index
                required property var model
                width: slots.cellWidth
                label: model.label
                binding: model.binding
                learning: model.learning
                onTapped: card.toggleLearn(index)
            }
        }
    }

    Column {
        width: root.width
        spacing: 6
        Text {
            objectName: "midiHint"
            width: parent.width
            textFormat: Text.PlainText
            text: qsTr(card.hint)
            wrapMode: Text.Wrap
            font { family: "monospace"; pixelSize: 10 }
            color: SorvTheme.muted
        }
        SettingsTextRow {
            width: parent.width
            icon: "arrow.counterclockwise"
            title: "RESET MAP"
            onTapped: card.resetMap()
        }
    }
}
