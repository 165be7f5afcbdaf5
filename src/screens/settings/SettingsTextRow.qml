import QtQuick
import Sorv.Look
import Sorv.Kit

// A row that leads away from the settings: an optional icon, the title, an optional badge and
// the chevron, or in the warning colours without the chevron.
Rectangle {
    id: root

    property string title
    property string icon
    property string badge
    property bool warning: false
    signal tapped()

    readonly property color ink: warning ? SorvTheme.danger : SorvTheme.text

    implicitWidth: 320
    implicitHeight: Math.max(titleText.implicitHeight, 16) + 18
    color: Qt.rgba(SorvTheme.surface.r, SorvTheme.surface.g, SorvTheme.surface.b, 0.45)
    border.width: 1
    border.color: warning ? Qt.rgba(SorvTheme.danger.r, SorvTheme.danger.g, SorvTheme.danger.b, 0.55) : SorvTheme.border
    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.onPressAction: root.tapped()

    Item {
        id: lead
        anchors { left: parent.left; leftMargin: 12; verticalCenter: parent.verticalCenter }
        width: root.icon.length > 0 ? 20 : 0
        height: 16
        QXIcon {
            anchors.centerIn: parent
            visible: root.icon.length > 0
            width: 14; height: 14
            symbol: root.icon
            color: root.warning ? SorvTheme.danger : SorvTheme.muted
        }
    }
    Text {
        id: titleText
        anchors { left: lead.right; leftMargin: root.icon.length > 0 ? 10 : 0; verticalCenter: parent.verticalCenter }
        textFormat: Text.PlainText
        text: root.title
        font { family: "monospace"; pixelSize: 12; weight: Font.DemiBold; letterSpacing: 0.8 }
        color: root.ink
    }
    Row {
        anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
        spacing: 10
        Text {
            objectName: "badge"
            visible: root.badge.length > 0
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            text: root.badge
            font { family: "monospace"; pixelSize: 9; bold: true }
            color: SorvTheme.currentAccent
        }
        QXIcon {
            visible: !root.warning
            anchors.verticalCenter: parent.verticalCenter
            width: 11; height: 11
            symbol: "chevron.right"
            color: SorvTheme.muted
            opacity: 0.6
        }
    }
    MouseArea { anchors.fill: parent; onClicked: root.tapped() }
}
