import QtQuick
import Sorv.Look
import Sorv.Kit

// The empty state of a list: a symbol, a title and a line that says why, centred.
Column {
    id: root

    property string symbol
    property string title
    property string description

    spacing: 10

    QXIcon {
        anchors.horizontalCenter: parent.horizontalCenter
        width: 40; height: 40
        symbol: root.symbol
        color: SorvTheme.muted
    }
    Text {
        width: root.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        textFormat: Text.PlainText
        text: root.title
        color: SorvTheme.text
        font { family: SorvTheme.boldFontFamily; pixelSize: 20; bold: true }
    }
    Text {
        objectName: "description"
        width: root.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        textFormat: Text.PlainText
        text: root.description
        color: SorvTheme.muted
        font { family: SorvTheme.fontFamily; pixelSize: 13 }
    }
}
