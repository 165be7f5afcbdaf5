import QtQuick
import QtQuick.Controls

import Sorv.Look
import Sorv.Kit

// An item of a LibraryMenu: an optional glyph, then the label in small bold monospaced type; the
// item under the pointer is tinted with the accent, a disabled one is dimmed.
MenuItem {
    id: item

    // A symbol name for the glyph before the label; none when empty.
    property string symbol: ""
    property color symbolTint: SorvTheme.currentAccent
    property color tint: SorvTheme.text

    icon.source: ""
    contentItem: Row {
        spacing: 8
        opacity: item.enabled ? 1 : 0.4
        QXIcon {
            visible: item.symbol !== ""
            anchors.verticalCenter: parent.verticalCenter
            width: 14; height: 14
            symbol: item.symbol
            color: item.symbolTint
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            text: item.text
            color: item.tint
            font { family: "monospace"; pixelSize: 12; bold: true }
        }
    }
    background: Rectangle {
        color: item.highlighted ? Qt.rgba(SorvTheme.currentAccent.r, SorvTheme.currentAccent.g, SorvTheme.currentAccent.b, 0.15) : "transparent"
    }
}
