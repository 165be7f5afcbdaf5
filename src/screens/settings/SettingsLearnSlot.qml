import QtQuick
import Sorv.Look

// One learn slot: the action's label and what drives it ("C1", "CC 74", "—"), or "LEARN…" on an
// accent block while it waits for a note or knob.
Rectangle {
    id: root

    property string label
    property string binding
    property bool learning: false
    signal tapped()

    readonly property color ink: learning ? SorvTheme.bg : SorvTheme.text

    implicitWidth: 150
    implicitHeight: 32
    color: learning ? SorvTheme.currentAccent : SorvTheme.surface
    border.width: 1
    border.color: SorvTheme.border
    Accessible.role: Accessible.Button
    Accessible.name: label + " " + binding

    Text {
        anchors { left: parent.left; leftMargin: 10; verticalCenter: parent.verticalCenter }
        textFormat: Text.PlainText
        text: root.label
        font { family: "monospace"; pixelSize: 11; weight: Font.DemiBold }
        color: root.ink
    }
    Text {
        anchors { right: parent.right; rightMargin: 10; verticalCenter: parent.verticalCenter }
        textFormat: Text.PlainText
        text: root.binding
        font { family: "monospace"; pixelSize: 10 }
        color: root.ink
    }
    MouseArea { anchors.fill: parent; onClicked: root.tapped() }
}
