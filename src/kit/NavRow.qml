import QtQuick
import Sorv.Look
import Sorv.Kit

// A navigation row for display: icon, title, chevron.
Rectangle {
    id: root

    property string title
    property string icon

    implicitWidth: 320
    implicitHeight: 36
    color: Qt.rgba(SorvTheme.surface.r, SorvTheme.surface.g, SorvTheme.surface.b, 0.45)
    border.width: 1
    border.color: SorvTheme.border

    QXIcon {
        id: lead
        anchors { left: parent.left; leftMargin: 12; verticalCenter: parent.verticalCenter }
        width: 16; height: 16
        symbol: root.icon
        color: SorvTheme.muted
    }
    Text {
        anchors { left: lead.right; leftMargin: 12; right: chevron.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
        textFormat: Text.PlainText
        text: root.title
        font { family: "monospace"; pixelSize: 12; weight: Font.DemiBold; letterSpacing: 0.8 }
        color: SorvTheme.text
        elide: Text.ElideRight
    }
    QXIcon {
        id: chevron
        anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
        width: 11; height: 11
        symbol: "chevron.right"
        color: SorvTheme.muted
        opacity: 0.6
    }
}
