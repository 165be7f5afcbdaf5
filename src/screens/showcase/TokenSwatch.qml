import QtQuick
import Sorv.Look

// A colour over its name: a framed rectangle 30 high and the name on one line that shrinks to
// 70 % before it would wrap.
Column {
    id: root

    property color swatch
    property string name

    spacing: 3

    Rectangle {
        width: root.width
        height: 30
        color: root.swatch
        border.width: 1
        border.color: SorvTheme.border
    }
    Text {
        width: root.width
        horizontalAlignment: Text.AlignHCenter
        textFormat: Text.PlainText
        text: root.name
        font { family: "monospace"; pixelSize: 7 }
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 5
        color: SorvTheme.muted
    }
}
