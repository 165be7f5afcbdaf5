import QtQuick
import QtQuick.Layouts
import Sorv.Look
import Sorv.Kit

// One of the help screen's link rows: glyph, title over subtitle, and a trailing symbol; the
// whole row is the button. A row with nowhere to go (`available` false) shows dimmed, without its
// symbol, and takes no clicks.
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
    opacity: available ? 1 : 0.45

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
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 3
            Text {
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
    MouseArea { anchors.fill: parent; enabled: root.available; onClicked: root.clicked() }
}
