import QtQuick
import Sorv.Look

// The small caption over a group of tiles inside a card.
Text {
    textFormat: Text.PlainText
    topPadding: 2
    font { family: "monospace"; pixelSize: 9; bold: true; letterSpacing: 1.4 }
    color: Qt.rgba(SorvTheme.muted.r, SorvTheme.muted.g, SorvTheme.muted.b, 0.8)
}
