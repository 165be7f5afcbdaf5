import QtQuick
import Sorv.Scenes

// The small caption heading a group of rows in a sheet.
Text {
    SorvLookColors { id: look }
    color: look.muted
    font.family: "monospace"
    font.pixelSize: 10
    font.bold: true
    font.letterSpacing: 1.5
}
