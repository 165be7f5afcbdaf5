import QtQuick
import Sorv.Look
import Sorv.Kit

// The ⓘ toggle that shows a panel's description.
Item {
    id: root

    property bool open: false

    implicitWidth: 30
    implicitHeight: 30
    Accessible.role: Accessible.Button
    Accessible.name: "Info"
    Accessible.checked: open

    QXIcon {
        anchors.centerIn: parent
        width: 14; height: 14
        symbol: root.open ? "info.circle.fill" : "info.circle"
        color: root.open ? SorvTheme.currentAccent : SorvTheme.muted
        opacity: root.open ? 1 : 0.65
    }
    MouseArea { anchors.fill: parent; onClicked: root.open = !root.open }
}
