import QtQuick
import QtQuick.Controls
import Sorv.Look
import Sorv.Kit

// The one-item menu that leads to the audio settings, offered by a long press or right-click.
Menu {
    id: root

    signal triggered()

    background: Rectangle {
        implicitWidth: 220
        radius: 10
        color: SorvTheme.surface
        border.color: SorvTheme.border
    }

    MenuItem {
        id: item
        text: "Audio Settings…"
        onTriggered: root.triggered()
        contentItem: Row {
            spacing: 10
            QXIcon {
                anchors.verticalCenter: parent.verticalCenter
                width: 16; height: 16
                symbol: "waveform.badge.mic"
                color: SorvTheme.text
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: item.text
                color: SorvTheme.text
                font.pixelSize: 14
            }
        }
        background: Rectangle {
            radius: 8
            color: item.highlighted ? Qt.rgba(SorvTheme.muted.r, SorvTheme.muted.g, SorvTheme.muted.b, 0.2) : "transparent"
        }
    }
}
