import QtQuick
import Sorv.Look
import Sorv.Kit

// A whole-row toggle: the label, then a square ON/OFF block. A tap flips `checked`, then gives
// a soft haptic.
Rectangle {
    id: root

    property string label
    property bool checked: false
    signal toggled(bool checked)

    implicitWidth: 320
    implicitHeight: Math.max(26, labelText.implicitHeight) + 18
    color: Qt.rgba(SorvTheme.surface.r, SorvTheme.surface.g, SorvTheme.surface.b, 0.45)
    border.width: 1
    border.color: SorvTheme.border
    Accessible.role: Accessible.CheckBox
    Accessible.name: label
    Accessible.checked: checked
    Accessible.onToggleAction: flip()

    function flip() {
        checked = !checked
        toggled(checked)
        KitServices.haptics.softImpact()
    }

    Text {
        id: labelText
        anchors { left: parent.left; leftMargin: 12; right: block.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
        textFormat: Text.PlainText
        text: root.label
        font { family: "monospace"; pixelSize: 12; weight: Font.DemiBold; letterSpacing: 0.8 }
        color: root.checked ? SorvTheme.text : SorvTheme.muted
        elide: Text.ElideRight
    }
    Rectangle {
        id: block
        anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
        width: 46; height: 26
        color: root.checked ? SorvTheme.currentAccent : SorvTheme.surface
        border.width: 1
        border.color: SorvTheme.border
        Text {
            anchors.centerIn: parent
            textFormat: Text.PlainText
            text: root.checked ? qsTr("ON") : qsTr("OFF")
            font { family: "monospace"; pixelSize: 10; bold: true }
            color: root.checked ? SorvTheme.bg : SorvTheme.muted
        }
    }
    MouseArea { anchors.fill: parent; onClicked: root.flip() }
}
