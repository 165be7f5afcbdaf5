import QtQuick
import QtQuick.Controls
import Sorv.Look

// The kit's flat, square-edged tool button: a bold label on a faint fill that lights up in the
// tint when active or pressed; `negative` fills only while pressed. An unset tint follows the
// current accent (a picked take colour shows through).
AbstractButton {
    id: control

    property bool active: false
    property color tint
    property bool negative: false

    QXToolButtonColors {
        id: colours
        active: control.active
        negative: control.negative
        pressed: control.pressed
        tint: control.tint
        currentAccent: SorvTheme.currentAccent
        paletteBackground: SorvTheme.bg
    }

    contentItem: Text {
        textFormat: Text.PlainText
        text: control.text
        color: colours.labelColor
        font.family: "monospace"
        font.pixelSize: 15
        font.bold: true
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    background: Rectangle {
        color: colours.backgroundColor
    }
}
