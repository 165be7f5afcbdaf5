import QtQuick
import QtQuick.Layouts
import Sorv.Look

// A catalogue section's small explanatory line, shown as written.
Text {
    textFormat: Text.PlainText
    Layout.fillWidth: true
    font { family: "monospace"; pixelSize: 9 }
    color: SorvTheme.muted
    opacity: 0.75
    wrapMode: Text.Wrap
}
