import QtQuick
import Sorv.Look

// The small caption heading a group of rows in a sheet.
Text {
    textFormat: Text.PlainText
    color: SorvTheme.muted
    font.family: "monospace"
    font.pixelSize: 10
    font.bold: true
    font.letterSpacing: 1.5
}
