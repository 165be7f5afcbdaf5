import QtQuick
import QtQuick.Layouts
import Sorv.Look
import Sorv.Kit

// One of the help screen's link rows: glyph, title over subtitle, and a trailing symbol; the
// whole row is the button. A row with nowhere to go (`available` false) shows dimmed, without its
// symbol (its line stays readable); a click on it is still reported, so its owner can say why.
Item {
    id: root

    property string glyph
    property string title
    property string subtitle
    property string trailing: "chevron.right"
    property int spacing: 12
    property bool available: true
    signal clicked()

    implicitHeight: row.implicitHeight + 8
    Accessible.role: Accessible.Button
    Accessible.name: title

    RowLayout {
        id: row
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter }
        spacing: root.spacing
        Text {
            Layout.preferredWidth: 28
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
            text: root.glyph
            font.pixelSize: 20
            color: SorvTheme.muted
            opacity: root.available ? 1 : 0.45
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 3
            Text {
                objectName: "title"
                opacity: root.available ? 1 : 0.45
                textFormat: Text.PlainText
                text: root.title
                font { family: SorvTheme.fontFamilyFor(Font.Bold); pixelSize: 14; weight: Font.Bold; letterSpacing: 1.5 }
                color: SorvTheme.text
            }
            Text {
                objectName: "subtitle"
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: root.subtitle
                font { family: "monospace"; pixelSize: 12 }
                color: SorvTheme.muted
                wrapMode: Text.Wrap
            }
        }
        QXIcon {
            visible: root.available
            width: 12; height: 12
            symbol: root.trailing
            color: SorvTheme.muted
            opacity: 0.6
        }
    }
    MouseArea { anchors.fill: parent; onClicked: root.clicked() }
}
