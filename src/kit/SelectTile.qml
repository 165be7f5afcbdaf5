import QtQuick
import Sorv.Look
import Sorv.Kit

// A square selectable tile, the picker primitive: an optional glyph over a small label. A tap
// gives a selection haptic first, then `picked`.
Rectangle {
    id: root

    property string glyph
    property string label
    property bool selected: false
    signal picked()

    implicitWidth: 74
    implicitHeight: glyph.length > 0 ? 56 : 34
    color: selected ? SorvTheme.currentAccent : Qt.rgba(SorvTheme.surface.r, SorvTheme.surface.g, SorvTheme.surface.b, 0.55)
    border.width: 1
    border.color: SorvTheme.border
    Accessible.role: Accessible.RadioButton
    Accessible.name: label
    Accessible.checked: selected

    Column {
        anchors.centerIn: parent
        width: parent.width - 4
        spacing: 3
        Text {
            visible: root.glyph.length > 0
            anchors.horizontalCenter: parent.horizontalCenter
            textFormat: Text.PlainText
            text: root.glyph
            font.pixelSize: 19
            color: root.selected ? SorvTheme.bg : SorvTheme.muted
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
            text: root.label
            font { family: "monospace"; pixelSize: 8; bold: true; letterSpacing: 0.6 }
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 5
            color: root.selected ? SorvTheme.bg : SorvTheme.muted
        }
    }
    MouseArea {
        anchors.fill: parent
        onClicked: { KitServices.haptics.selection(); root.picked() }
    }
}
